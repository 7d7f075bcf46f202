// Decision protocol decoding of arbitrary bytes, as each of its four bodies. A decoder gives 0 or a
// decode status; whatever decodes must encode back to the very same bytes (the encoding is
// canonical), its question views must lie in the input, its explanation indexes must name a list,
// and bodyKind must agree with what decodes as a call.
#include "runtime/svc/statuses.h"
#include "wire/decision_protocol.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <vector>

namespace {

bool knownStatus(std::uint32_t s) {
    return s == oxstatus::kDecodeTruncated || s == oxstatus::kDecodeTooDeep || s == oxstatus::kDecodeTooLarge ||
           s == oxstatus::kDecodeBadVersion || s == oxstatus::kDecodeInvalid;
}

void check(bool condition) {
    if (!condition) std::abort();
}

bool same(const std::vector<std::uint8_t>& encoded, std::string_view bytes) {
    return std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()) == bytes;
}

bool inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const oxdecide::BodyKind kind = oxdecide::bodyKind(bytes);

    oxdecide::DecideRequest request;
    std::deque<AznAttrList> contexts;
    std::uint32_t status = oxdecide::decodeDecide(bytes, request, contexts);
    if (status == 0) {
        check(kind == oxdecide::BodyKind::Decide && request.questions.size() <= oxdecide::kMaxPart);
        for (const oxdecide::Question& q : request.questions)
            check(inside(q.object, bytes) && inside(q.permission, bytes));
        check(same(oxdecide::encodeDecide(request), bytes));
    } else {
        check(knownStatus(status) && contexts.empty());
    }

    oxdecide::DecideReply reply;
    status = oxdecide::decodeDecideReply(bytes, reply);
    if (status == 0) {
        for (const oxdecide::Answer& a : reply.answers)
            check(a.explanation >= -1 && a.explanation < static_cast<std::int64_t>(reply.explanations.size()));
        check(same(oxdecide::encodeDecideReply(reply), bytes));
    } else {
        check(knownStatus(status));
    }

    oxdecide::TaskRequest task;
    status = oxdecide::decodeTask(bytes, task);
    if (status == 0)
        check(kind == oxdecide::BodyKind::Task && same(oxdecide::encodeTask(task), bytes));
    else
        check(knownStatus(status));

    oxdecide::TaskReply lines;
    status = oxdecide::decodeTaskReply(bytes, lines);
    if (status == 0)
        check(same(oxdecide::encodeTaskReply(lines), bytes));
    else
        check(knownStatus(status));
    return 0;
}
