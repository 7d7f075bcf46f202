/*
 * Encodes and decodes the binary bodies of four messages: decide request, decide reply, task
 * request and task reply. Each body opens with a four-byte magic, a u16 version and a u16 flags
 * word. Encoders reserve an estimated size and write fields in a fixed order through wire::Writer.
 * Decoders run a body lambda inside decodeBody, which checks the header, requires every byte to be
 * consumed and returns 0 or the first failing status; they fill a local object and move it into
 * the caller's output only on success, so a failed decode leaves the output untouched. bodyKind
 * tells decide and task requests apart by their header.
 */
#include "wire/decision_protocol.h"

#include "runtime/names/codec_stream.h"
#include "runtime/names/wire.h"
#include "runtime/svc/statuses.h"

#include <new>

namespace oxdecide {

namespace {

// Each message kind and direction has its own magic. decodeBody compares against the one expected,
// so a reply cannot be decoded as a request.
constexpr std::string_view kDecideMagic = "OXDQ";
constexpr std::string_view kDecideReplyMagic = "OXDR";
constexpr std::string_view kTaskMagic = "OXDT";
constexpr std::string_view kTaskReplyMagic = "OXDU";
// decodeBody and bodyKind both reject any other version.
constexpr std::uint16_t kVersion = 1;
// The only flag defined. decodeBody rejects other set bits on decide requests; every other body
// accepts no flags at all.
constexpr std::uint16_t kExplainFlag = 1;  // decide request: explanations wanted

// Eight bytes in total, the least any body can be.
constexpr std::size_t kHeaderBytes = 4 + 2 + 2;  // magic, version, flags
// Fewest bytes each element can take: what a forged count is checked against.
constexpr std::size_t kMinPrincipal = 1 + 4 + 4 + 4;  // kind, login id, level, address
// Nine bytes per question. For example, a count of 100 needs at least 900 bytes left in the body.
constexpr std::size_t kMinQuestion = 4 + 4 + 1;       // object, permission, context flag
constexpr std::size_t kMinList = 4;                   // entry count
constexpr std::size_t kMinAnswer = 4 + 1 + 4;         // status, outcome, explanation index
constexpr std::size_t kMinText = 4;                   // length

// Writes the eight header bytes into out. The returned Writer continues appending to the same
// vector.
wire::Writer header(std::vector<std::uint8_t>& out, std::string_view magic, std::uint16_t flags) {
    wire::Writer w(out);
    w.bytes(magic);
    w.u16(kVersion);
    w.u16(flags);
    return w;
}

// The count of questions or answers of one call: more than a part may carry is too large
// whatever follows; fewer must still fit the bytes left.
std::uint32_t partCount(wire::Reader& r, std::size_t minBytes) {
    // A copy of the reader peeks at the raw count without consuming it, so r.count below still
    // reads it. An oversized count therefore reports kDecodeTooLarge rather than the failure count
    // gives for bytes that do not fit.
    wire::Reader ahead = r;
    if (ahead.u32() > kMaxPart) {
        r.fail(oxstatus::kDecodeTooLarge);
        return 0;
    }
    return r.count(minBytes);
}

// Checks the header, then body reads the rest of bytes and must take all of it: 0 or the first
// failure. An allocation failing is a status too, never an exception out of a decoder.
template <typename Body>
std::uint32_t decodeBody(std::string_view bytes, std::string_view magic, std::uint16_t knownFlags, Body body) noexcept {
    return wire::guarded([&]() -> std::uint32_t {
        // Short input is rejected before any read, so the header reads below cannot run past the
        // end.
        if (bytes.size() < kHeaderBytes) return oxstatus::kDecodeTruncated;
        wire::Reader r(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        const std::string_view m = r.bytes(magic.size());
        const std::uint16_t version = r.u16();
        const std::uint16_t flags = r.u16();
        // A wrong magic and a wrong version both report kDecodeBadVersion.
        if (m != magic || version != kVersion) return oxstatus::kDecodeBadVersion;
        // Example: a decide request with flags 3 gives 3 & ~1 = 2, which is nonzero and therefore
        // invalid.
        if ((flags & ~knownFlags) != 0) return oxstatus::kDecodeInvalid;
        body(r, flags);
        r.finish();
        // The reader keeps its first failure, so an early return inside body still surfaces the
        // status that caused it.
        return r.status();
    });
}

// A u8 that must be 0 or 1.
bool readFlag(wire::Reader& r) {
    // Values 2 through 255 fail the reader but still return false; callers rely on r.ok() to
    // notice.
    const std::uint8_t v = r.u8();
    if (v > 1) r.fail(oxstatus::kDecodeInvalid);
    return v == 1;
}

}  // namespace

std::vector<std::uint8_t> encodeDecide(const DecideRequest& request) {
    std::vector<std::uint8_t> out;
    // Header, 8 bytes of pin generation, the principal's fixed part plus its two strings, and 4
    // bytes of question count. Context lists are not estimated.
    std::size_t guess =
        kHeaderBytes + 8 + kMinPrincipal + request.principal.loginId.size() + request.principal.address.size() + 4;
    for (const Question& q : request.questions) guess += kMinQuestion + q.object.size() + q.permission.size();
    out.reserve(guess);  // contexts aside, one allocation
    wire::Writer w = header(out, kDecideMagic, request.explain ? kExplainFlag : 0);
    // The signed generation is sent as its u64 bit pattern, and decodeDecide casts it back, so
    // negative values such as -1 round-trip.
    w.u64(static_cast<std::uint64_t>(request.pinGeneration));
    w.u8(static_cast<std::uint8_t>(request.principal.kind));
    w.text(request.principal.loginId);
    w.u32(request.principal.authLevel);
    w.text(request.principal.address);
    w.u32(static_cast<std::uint32_t>(request.questions.size()));
    for (const Question& q : request.questions) {
        w.text(q.object);
        w.text(q.permission);
        w.u8(q.context ? 1 : 0);
        // The list follows the 1 flag byte only when a context is present, matching readFlag and
        // readList in decodeDecide.
        if (q.context) names_codec::writeList(w, *q.context);
    }
    return out;
}

std::uint32_t decodeDecide(std::string_view bytes, DecideRequest& out, std::deque<AznAttrList>& contexts) {
    // Remembering the size lets a failure drop only the lists appended by this call.
    const std::size_t before = contexts.size();
    DecideRequest read;
    auto body = [&](wire::Reader& r, std::uint16_t flags) {
        read.explain = (flags & kExplainFlag) != 0;
        read.pinGeneration = static_cast<std::int64_t>(r.u64());
        const std::uint8_t kind = r.u8();
        // Any byte above User's value is rejected, so the cast below yields only values up to
        // User.
        if (kind > static_cast<std::uint8_t>(PrincipalKind::User)) return r.fail(oxstatus::kDecodeInvalid);
        read.principal.kind = static_cast<PrincipalKind>(kind);
        read.principal.loginId = r.text();
        read.principal.authLevel = r.u32();
        read.principal.address = r.text();
        const std::uint32_t n = partCount(r, kMinQuestion);
        if (!r.ok()) return;
        // The resize happens only after partCount has checked the count, so a forged count cannot
        // allocate more questions than the bytes could hold.
        read.questions.resize(n);
        for (Question& q : read.questions) {
            q.object = r.text();
            q.permission = r.text();
            const bool hasContext = readFlag(r);
            // A list is appended even if reading it fails; q.context is set only on success.
            // Appending at the end of a std::deque keeps earlier elements' addresses, so pointers
            // set for earlier questions stay valid.
            if (hasContext && names_codec::readList(r, contexts.emplace_back())) q.context = &contexts.back();
            if (!r.ok()) return;
        }
    };
    const std::uint32_t status = decodeBody(bytes, kDecideMagic, kExplainFlag, body);
    if (status != 0) {
        contexts.resize(before);  // only the lists of this body go; earlier ones keep their place
        return status;
    }
    // Question context pointers refer into contexts, not into read, so moving read keeps them
    // valid.
    out = std::move(read);
    return 0;
}

std::vector<std::uint8_t> encodeDecideReply(const DecideReply& reply) {
    std::vector<std::uint8_t> out;
    // Header, status 4, generation 8, staleMs 8, the two counts 4 + 4, and the fixed answer bytes.
    // Explanation lists are not estimated.
    out.reserve(kHeaderBytes + 4 + 8 + 8 + 4 + 4 + reply.answers.size() * kMinAnswer);
    wire::Writer w = header(out, kDecideReplyMagic, 0);
    w.u32(reply.status);
    w.u64(static_cast<std::uint64_t>(reply.generation));
    w.u64(reply.staleMs);
    w.u32(static_cast<std::uint32_t>(reply.explanations.size()));
    for (const AznAttrList& list : reply.explanations) names_codec::writeList(w, list);
    w.u32(static_cast<std::uint32_t>(reply.answers.size()));
    for (const Answer& a : reply.answers) {
        w.u32(a.status);
        w.u8(a.permitted ? 1 : 0);
        // An index into explanations. -1 is the only negative value the decoder accepts.
        w.i32(a.explanation);
    }
    return out;
}

std::uint32_t decodeDecideReply(std::string_view bytes, DecideReply& out) {
    DecideReply read;
    const std::uint32_t status = decodeBody(bytes, kDecideReplyMagic, 0, [&](wire::Reader& r, std::uint16_t) {
        read.status = r.u32();
        read.generation = static_cast<std::int64_t>(r.u64());
        read.staleMs = r.u64();
        // Explanation lists are checked only against the bytes left, not against kMaxPart.
        const std::uint32_t lists = r.count(kMinList);
        if (!r.ok()) return;
        read.explanations.reserve(lists);
        for (std::uint32_t i = 0; i < lists; ++i)
            if (!names_codec::readList(r, read.explanations.emplace_back())) return;
        const std::uint32_t n = partCount(r, kMinAnswer);
        if (!r.ok()) return;
        read.answers.resize(n);
        for (Answer& a : read.answers) {
            a.status = r.u32();
            a.permitted = readFlag(r);
            a.explanation = r.i32();
            // Example: with 2 lists, indexes -1, 0 and 1 pass, while 2 or -2 fail. The comparison
            // is done in 64 bits, so casting the u32 count cannot overflow.
            if (a.explanation < -1 || a.explanation >= static_cast<std::int64_t>(lists))
                r.fail(oxstatus::kDecodeInvalid);
            if (!r.ok()) return;
        }
    });
    if (status == 0) out = std::move(read);
    return status;
}

std::vector<std::uint8_t> encodeTask(const TaskRequest& request) {
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderBytes + kMinText + request.task.size());
    wire::Writer w = header(out, kTaskMagic, 0);
    w.text(request.task);
    return out;
}

std::uint32_t decodeTask(std::string_view bytes, TaskRequest& out) {
    TaskRequest read;
    const std::uint32_t status =
        decodeBody(bytes, kTaskMagic, 0, [&](wire::Reader& r, std::uint16_t) { read.task = r.text(); });
    if (status == 0) out = std::move(read);
    return status;
}

std::vector<std::uint8_t> encodeTaskReply(const TaskReply& reply) {
    std::vector<std::uint8_t> out;
    std::size_t guess = kHeaderBytes + 4 + 4;
    for (const std::string& line : reply.lines) guess += kMinText + line.size();
    out.reserve(guess);
    wire::Writer w = header(out, kTaskReplyMagic, 0);
    w.u32(reply.status);
    w.u32(static_cast<std::uint32_t>(reply.lines.size()));
    for (const std::string& line : reply.lines) w.text(line);
    return out;
}

std::uint32_t decodeTaskReply(std::string_view bytes, TaskReply& out) {
    TaskReply read;
    const std::uint32_t status = decodeBody(bytes, kTaskReplyMagic, 0, [&](wire::Reader& r, std::uint16_t) {
        read.status = r.u32();
        // Lines are checked only against the bytes left; the loop stops at the first failed read.
        const std::uint32_t n = r.count(kMinText);
        if (!r.ok()) return;
        read.lines.reserve(n);
        for (std::uint32_t i = 0; i < n && r.ok(); ++i) read.lines.emplace_back(r.text());
    });
    if (status == 0) out = std::move(read);
    return status;
}

// Reads only the magic and version; flags and body are not validated. Reply magics and bodies
// shorter than a header give Unknown.
BodyKind bodyKind(std::string_view bytes) {
    if (bytes.size() < kHeaderBytes) return BodyKind::Unknown;
    wire::Reader r(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::string_view magic = r.bytes(4);
    if (r.u16() != kVersion) return BodyKind::Unknown;
    if (magic == kDecideMagic) return BodyKind::Decide;
    if (magic == kTaskMagic) return BodyKind::Task;
    return BodyKind::Unknown;
}

}  // namespace oxdecide
