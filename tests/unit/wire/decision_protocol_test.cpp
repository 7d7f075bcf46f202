// The decision protocol's four bodies: each round trips, its bytes are those
// docs/decision-protocol.md shows, a damaged body decodes to a status or to a value that encodes
// back to the same bytes (never a crash, never a read past its end), and a forged count is refused
// before anything is sized by it.
#include "runtime/svc/statuses.h"
#include "wire/decision_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// The largest single allocation made while counting: how a test sees that a decoder sized nothing
// by a count the bytes cannot hold. The program's own operator new, so it sees every container.
namespace {
// Set only inside largestAllocation, so the counting covers just the call it wraps and not the
// allocations gtest makes around it.
bool gCounting = false;
// Reset to 0 at the start of each largestAllocation, so it holds the largest request of that call
// alone.
std::size_t gLargest = 0;

// Records n only while counting. A zero-byte request is turned into one byte because malloc(0) may
// return null, which operator new would then report as bad_alloc.
void* allocate(std::size_t n) noexcept {
    if (gCounting && n > gLargest) gLargest = n;
    return std::malloc(n ? n : 1);
}
}  // namespace

// Replacing the global operator new sends every container's allocation through allocate, so a
// decoder cannot size anything without the counting seeing it.
void* operator new(std::size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
// The nothrow form counts the same way and returns null instead of throwing.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
// Kept out of line: inlined, GCC sees free() given what operator new returned and warns, not
// knowing that this operator new is malloc underneath.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// The size is ignored: free needs none.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace oxdecide;
using Bytes = std::vector<std::uint8_t>;

// Runs f with counting on and returns the largest single request f made; allocations before or
// after f are not counted.
template <typename F>
std::size_t largestAllocation(F f) {
    gLargest = 0;
    gCounting = true;
    f();
    gCounting = false;
    return gLargest;
}

// Reinterprets the bytes as chars without copying, so the view lasts only while b lives unresized.
std::string_view view(const Bytes& b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// Concatenates the pieces; a piece given as pointer and length keeps the embedded NULs that a
// plain literal, measured up to its first NUL, would lose.
Bytes bytesOf(std::initializer_list<std::string_view> pieces) {
    Bytes out;
    for (std::string_view p : pieces) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Overwrites bytes from at onward, first growing b when the patch runs past its end, so patching
// at b.size() appends. b is taken by value, so the caller's body is left as it was.
Bytes patched(Bytes b, std::size_t at, std::string_view with) {
    b.resize(std::max(b.size(), at + with.size()));
    std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
}

// True when part points into whole's storage; an empty view counts as inside whatever its pointer,
// since it refers to no bytes.
bool inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// The five statuses a decoder may give for bad bytes; any other nonzero status fails
// decodesCleanly.
bool isDecodeStatus(std::uint32_t s) {
    return s == oxstatus::kDecodeTruncated || s == oxstatus::kDecodeTooDeep || s == oxstatus::kDecodeTooLarge ||
           s == oxstatus::kDecodeBadVersion || s == oxstatus::kDecodeInvalid;
}

// Decodes bytes as each of the four bodies: each gives 0 or a decode status, whatever decodes
// encodes back to the very same bytes, and bodyKind agrees with what decodes as a call.
void decodesCleanly(std::string_view bytes) {
    DecideRequest request;
    std::deque<AznAttrList> contexts;
    // All four decoders are tried on the same bytes whatever their magic, so three of them must
    // refuse a body that is not theirs.
    const std::uint32_t decide = decodeDecide(bytes, request, contexts);
    if (decide == 0) {
        // Re-encoding must give exactly the input, so a decoder cannot accept bytes carrying
        // anything its value would drop.
        EXPECT_EQ(view(encodeDecide(request)), bytes);
        // Whenever bytes decode as a request, bodyKind must name the same kind; the two reply
        // decoders have no kind to agree with.
        EXPECT_EQ(bodyKind(bytes), BodyKind::Decide);
    }
    DecideReply reply;
    const std::uint32_t decideReply = decodeDecideReply(bytes, reply);
    if (decideReply == 0) {
        EXPECT_EQ(view(encodeDecideReply(reply)), bytes);
    }
    TaskRequest task;
    const std::uint32_t taskRequest = decodeTask(bytes, task);
    if (taskRequest == 0) {
        EXPECT_EQ(view(encodeTask(task)), bytes);
        EXPECT_EQ(bodyKind(bytes), BodyKind::Task);
    }
    TaskReply lines;
    const std::uint32_t taskReply = decodeTaskReply(bytes, lines);
    if (taskReply == 0) {
        EXPECT_EQ(view(encodeTaskReply(lines)), bytes);
    }
    // Each status, success or not, must be 0 or one of the decode statuses: never some other
    // failure.
    for (std::uint32_t s : {decide, decideReply, taskRequest, taskReply}) EXPECT_TRUE(s == 0 || isDecodeStatus(s)) << s;
}

// A context of several entries, one of several values, and values of more than one type.
AznAttrList ticketContext() {
    AznAttrList l;
    l.add("ticket", AznAttrValue::string("T-1"));
    l.add("ticket", AznAttrValue::string("T-2"));
    l.add("amount", AznAttrValue::number(1200));
    // A two-byte buffer of a NUL and 0xFF, built with an explicit length so the NUL is kept.
    l.add("raw", AznAttrValue::buffer(std::string("\0\xff", 2)));
    return l;
}

AznAttrList explanation(const char* decision, const char* acl) {
    AznAttrList l;
    l.add("decision", AznAttrValue::string(decision));
    l.add("acl", AznAttrValue::string(acl));
    // A second value under the same key, so lists holding several values for one key round trip.
    l.add("entries", AznAttrValue::string("user alice"));
    l.add("entries", AznAttrValue::string("group staff"));
    return l;
}

// Questions hold pointers to these contexts, so they are globals that outlive every request built
// from them.
const AznAttrList kTicket = ticketContext();
const AznAttrList kEmptyContext;

DecideRequest userBatch() {
    DecideRequest r;
    // Every byte of this value differs, so any byte-order mistake shows in the round trip.
    r.pinGeneration = 0x0123456789ABCDEF;
    r.explain = true;
    r.principal = {PrincipalKind::User, "alice", 2, "2001:db8::7"};
    // A question with a context, one with none, an empty object and permission with an empty
    // context, and a UTF-8 object; three carry contexts, the count checked after decoding.
    r.questions = {{"/app/orders", "r", &kTicket}, {"/app/admin", "rxT", nullptr}, {"", "", &kEmptyContext},
                   {"/caf\xc3\xa9", "r", &kTicket}};
    return r;
}

// Only the address is set; everything else keeps its default, including an empty question list.
DecideRequest anonymousEmptyBatch() {
    DecideRequest r;
    r.principal.address = "192.0.2.7";
    return r;
}

DecideReply sharedExplanations() {
    DecideReply r;
    r.generation = 42;
    r.staleMs = 1500;
    r.explanations = {explanation("permitted", "app-readers"), explanation("denied", "app-admins")};
    // Answers refer to explanation lists by index: two share list 0, two share list 1, and -1
    // marks an answer with none.
    r.answers = {{0, true, 0}, {0, false, 1}, {0, true, 0}, {oxstatus::kPermissionInvalid, false, -1}, {0, false, 1}};
    return r;
}

// A refused batch: status and generation only, with no answers or explanations.
DecideReply refusedBatch() {
    DecideReply r;
    r.status = oxstatus::kGenerationGone;
    r.generation = 41;
    return r;
}

// Every valid body the tests damage.
std::vector<Bytes> validBodies() {
    return {encodeDecide(userBatch()),
            encodeDecide(anonymousEmptyBatch()),
            encodeDecideReply(sharedExplanations()),
            encodeDecideReply(refusedBatch()),
            encodeDecideReply({}),
            encodeTask({"replicate"}),
            encodeTaskReply({0, {"generation 42", "", "stale 0 ms"}}),
            encodeTaskReply({oxstatus::kReplicaEmpty, {}})};
}

void expectSameRequest(const DecideRequest& read, const DecideRequest& sent, std::string_view bytes) {
    EXPECT_EQ(read.pinGeneration, sent.pinGeneration);
    EXPECT_EQ(read.explain, sent.explain);
    EXPECT_EQ(read.principal.kind, sent.principal.kind);
    EXPECT_EQ(read.principal.loginId, sent.principal.loginId);
    EXPECT_EQ(read.principal.authLevel, sent.principal.authLevel);
    EXPECT_EQ(read.principal.address, sent.principal.address);
    ASSERT_EQ(read.questions.size(), sent.questions.size());
    for (std::size_t i = 0; i < read.questions.size(); ++i) {
        const Question& q = read.questions[i];
        EXPECT_EQ(q.object, sent.questions[i].object) << i;
        EXPECT_EQ(q.permission, sent.questions[i].permission) << i;
        // Views into the body, not copies.
        EXPECT_TRUE(inside(q.object, bytes) && inside(q.permission, bytes)) << i;
        // Null must stay null: a question sent without a context must not come back with an empty
        // one.
        ASSERT_EQ(q.context != nullptr, sent.questions[i].context != nullptr) << i;
        if (q.context) {
            EXPECT_EQ(*q.context, *sent.questions[i].context) << i;
        }
    }
}

TEST(DecisionProtocol, DecideRequestsRoundTripWithContextsThatStayPut) {
    // A deque keeps earlier elements in place as more are added at its ends, so question pointers
    // into it survive later decodes.
    std::deque<AznAttrList> contexts;
    const Bytes first = encodeDecide(userBatch());
    DecideRequest read;
    ASSERT_EQ(decodeDecide(view(first), read, contexts), 0u);
    expectSameRequest(read, userBatch(), view(first));
    // Three of the four questions carry a context, so three lists are added.
    EXPECT_EQ(contexts.size(), 3u);

    // Later bodies decoded into the same contexts, and a failing one, leave the first's in place.
    const Bytes second = encodeDecide(anonymousEmptyBatch());
    DecideRequest other;
    ASSERT_EQ(decodeDecide(view(second), other, contexts), 0u);
    expectSameRequest(other, anonymousEmptyBatch(), view(second));
    // The first body short its last byte must fail as truncated, add no context and leave other as
    // it was.
    EXPECT_EQ(decodeDecide(view(first).substr(0, first.size() - 1), other, contexts), oxstatus::kDecodeTruncated);
    EXPECT_EQ(contexts.size(), 3u);
    expectSameRequest(other, anonymousEmptyBatch(), view(second));  // the failure left it as it was
    DecideRequest more;
    for (int i = 0; i < 40; ++i) ASSERT_EQ(decodeDecide(view(first), more, contexts), 0u);
    // 41 successful decodes of the first body, three contexts each; the second body added none.
    EXPECT_EQ(contexts.size(), 3u * 41);
    // read's context pointers, taken before all those additions, still reach the same lists.
    expectSameRequest(read, userBatch(), view(first));
}

TEST(DecisionProtocol, DecideRepliesRoundTripWithSharedExplanations) {
    // DecideReply{} checks that a default reply round trips too.
    for (const DecideReply& sent : {sharedExplanations(), refusedBatch(), DecideReply{}}) {
        DecideReply read;
        ASSERT_EQ(decodeDecideReply(view(encodeDecideReply(sent)), read), 0u);
        EXPECT_EQ(read.status, sent.status);
        EXPECT_EQ(read.generation, sent.generation);
        EXPECT_EQ(read.staleMs, sent.staleMs);
        EXPECT_EQ(read.explanations, sent.explanations);
        ASSERT_EQ(read.answers.size(), sent.answers.size());
        for (std::size_t i = 0; i < read.answers.size(); ++i) {
            EXPECT_EQ(read.answers[i].status, sent.answers[i].status) << i;
            EXPECT_EQ(read.answers[i].permitted, sent.answers[i].permitted) << i;
            EXPECT_EQ(read.answers[i].explanation, sent.answers[i].explanation) << i;
        }
    }
}

TEST(DecisionProtocol, TasksRoundTrip) {
    for (const TaskRequest& sent : {TaskRequest{"status"}, TaskRequest{""}}) {
        // read starts non-empty, so the test sees decoding replace what was there rather than keep
        // it.
        TaskRequest read{"stale"};
        ASSERT_EQ(decodeTask(view(encodeTask(sent)), read), 0u);
        EXPECT_EQ(read.task, sent.task);
    }
    for (const TaskReply& sent : {TaskReply{0, {"generation 42", "", "stale 0 ms"}}, TaskReply{7, {}}}) {
        // As above: the stale status and line must be replaced, not kept or appended to.
        TaskReply read{1, {"stale"}};
        ASSERT_EQ(decodeTaskReply(view(encodeTaskReply(sent)), read), 0u);
        EXPECT_EQ(read.status, sent.status);
        EXPECT_EQ(read.lines, sent.lines);
    }
}

// The examples of docs/decision-protocol.md, byte for byte.
const Bytes kExampleRequest = bytesOf({"OXDQ", {"\1\0\1\0", 4},                       // version 1, explain
                                       {"\2\1\0\0\0\0\0\0", 8},                       // pin generation 0x102
                                       {"\1\2\0\0\0al\1\0\0\0\0\0\0\0", 15},          // user "al", level 1, no address
                                       {"\1\0\0\0", 4},                               // one question
                                       {"\2\0\0\0/o\1\0\0\0r\1", 12},                 // "/o", "r", a context
                                       {"\1\0\0\0\1\0\0\0k\1\0\0\0\4\1\0\0\0v", 19}});  // k: "v"
// Its answers match reply.answers below: {7, false, -1} is a status of 7, an outcome byte of 0 and
// the index -1 as four 0xff bytes.
const Bytes kExampleReply = bytesOf({"OXDR", {"\1\0\0\0", 4},                             // version 1, no flags
                                     {"\0\0\0\0\5\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20},    // 0, generation 5, current
                                     {"\1\0\0\0\1\0\0\0\1\0\0\0d\1\0\0\0\4\1\0\0\0p", 23},  // one list, d: "p"
                                     {"\2\0\0\0", 4},                                     // two answers
                                     {"\0\0\0\0\1\0\0\0\0", 9},                           // permitted, list 0
                                     {"\7\0\0\0\0\xff\xff\xff\xff", 9}});                 // status 7, denied, none

// Builds the values the examples describe and requires their exact bytes, so any change to field
// order, width or byte order fails here.
TEST(DecisionProtocol, BodiesAreTheBytesTheDocumentShows) {
    AznAttrList context;
    context.add("k", AznAttrValue::string("v"));
    DecideRequest request;
    request.pinGeneration = 0x102;
    request.explain = true;
    request.principal = {PrincipalKind::User, "al", 1, ""};
    request.questions = {{"/o", "r", &context}};
    EXPECT_EQ(encodeDecide(request), kExampleRequest);

    DecideReply reply;
    reply.generation = 5;
    // emplace_back creates the single list, which then gets d: "p".
    reply.explanations.emplace_back().add("d", AznAttrValue::string("p"));
    reply.answers = {{0, true, 0}, {7, false, -1}};
    EXPECT_EQ(encodeDecideReply(reply), kExampleReply);

    // A version-1 header with no flags, a four-byte length of 6, then the six characters with no
    // terminator.
    EXPECT_EQ(encodeTask({"status"}), bytesOf({"OXDT", {"\1\0\0\0\6\0\0\0", 8}, "status"}));
    // Status 3, a count of one line, that line's length 2, then its text.
    EXPECT_EQ(encodeTaskReply({3, {"ok"}}), bytesOf({"OXDU", {"\1\0\0\0\3\0\0\0\1\0\0\0\2\0\0\0", 16}, "ok"}));
}

TEST(DecisionProtocol, DamagedBodiesDecodeToAStatusOrAValue) {
    for (const Bytes& body : validBodies()) {
        SCOPED_TRACE(std::string(view(body).substr(0, 4)));
        decodesCleanly(view(body));
        // Every strict prefix, from empty up to one byte short.
        for (std::size_t n = 0; n < body.size(); ++n) {
            decodesCleanly(view(body).substr(0, n));
            // A prefix is never a body of its own: the announced lengths and counts run past it.
            DecideRequest request;
            std::deque<AznAttrList> contexts;
            DecideReply reply;
            TaskRequest task;
            TaskReply lines;
            // The fourth magic byte picks the body's own decoder: Q, R, T, and otherwise U.
            const std::uint32_t own = body[3] == 'Q'   ? decodeDecide(view(body).substr(0, n), request, contexts)
                                      : body[3] == 'R' ? decodeDecideReply(view(body).substr(0, n), reply)
                                      : body[3] == 'T' ? decodeTask(view(body).substr(0, n), task)
                                                       : decodeTaskReply(view(body).substr(0, n), lines);
            // Even a prefix shorter than the magic must read as truncated, not as a bad version.
            EXPECT_EQ(own, oxstatus::kDecodeTruncated) << n;
        }
        // Flips the low bit, the high bit and all bits of each byte in turn; whatever the result
        // becomes, it must decode cleanly.
        for (std::size_t at = 0; at < body.size(); ++at)
            for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
                Bytes flipped = body;
                flipped[at] ^= mask;
                decodesCleanly(view(flipped));
            }
    }
}

TEST(DecisionProtocol, InvalidFieldsAreRefused) {
    // kKind is 4 + 4 + 8, after magic, version with flags and pin; kCount is 31, after the kind
    // byte, "al" with its length, level and the empty address's length; kHasContext is 46, after
    // the count, then "/o" and "r" with their lengths.
    constexpr std::size_t kKind = 16, kCount = 31, kHasContext = 46;  // in kExampleRequest
    // Magic, version with flags and 20 fixed bytes end at 28, the 23-byte list at 51 where the
    // answer count sits, and that count at 55; after the answer's 4-byte status, the outcome is at
    // 59 and the index at 60.
    constexpr std::size_t kOutcome = 59, kIndex = 60;                 // of kExampleReply's first answer
    struct Case {
        const char* what;
        Bytes body;
        bool reply;
        std::uint32_t status;
    };
    // A wrong magic is reported as a bad version, as is another body's magic. A count of 0x4001,
    // read little-endian, is one more than the 0x4000 the forged-count test accepts before running
    // out of bytes. Below zero, only -1 is a valid index.
    const Case cases[] = {
        {"another magic", patched(kExampleRequest, 1, "Y"), false, oxstatus::kDecodeBadVersion},
        {"a reply as a request", kExampleReply, false, oxstatus::kDecodeBadVersion},
        {"a request as a reply", kExampleRequest, true, oxstatus::kDecodeBadVersion},
        {"version 2", patched(kExampleRequest, 4, "\2"), false, oxstatus::kDecodeBadVersion},
        {"reply version 0", patched(kExampleReply, 4, {"\0", 1}), true, oxstatus::kDecodeBadVersion},
        {"an unknown flag", patched(kExampleRequest, 6, "\3"), false, oxstatus::kDecodeInvalid},
        {"a flag on a reply", patched(kExampleReply, 6, "\1"), true, oxstatus::kDecodeInvalid},
        {"principal kind 2", patched(kExampleRequest, kKind, "\2"), false, oxstatus::kDecodeInvalid},
        {"context flag 2", patched(kExampleRequest, kHasContext, "\2"), false, oxstatus::kDecodeInvalid},
        {"a byte after the body", patched(kExampleRequest, kExampleRequest.size(), "x"), false,
         oxstatus::kDecodeInvalid},
        {"more questions than a part", patched(kExampleRequest, kCount, {"\1\x40\0\0", 4}), false,
         oxstatus::kDecodeTooLarge},
        {"outcome 2", patched(kExampleReply, kOutcome, "\2"), true, oxstatus::kDecodeInvalid},
        {"explanation index past the lists", patched(kExampleReply, kIndex, {"\1\0\0\0", 4}), true,
         oxstatus::kDecodeInvalid},
        {"explanation index -2", patched(kExampleReply, kIndex, "\xfe\xff\xff\xff"), true, oxstatus::kDecodeInvalid},
        {"a reply of more answers than a part", patched(kExampleReply, 51, {"\1\x40\0\0", 4}), true,
         oxstatus::kDecodeTooLarge},
    };
    for (const Case& c : cases) {
        DecideRequest request;
        std::deque<AznAttrList> contexts;
        DecideReply reply;
        const std::uint32_t status =
            c.reply ? decodeDecideReply(view(c.body), reply) : decodeDecide(view(c.body), request, contexts);
        EXPECT_EQ(status, c.status) << c.what;
        // No failing decode may leave a context behind, even though kExampleRequest's one question
        // carries one.
        EXPECT_TRUE(contexts.empty()) << c.what;
    }
    TaskRequest task;
    TaskReply lines;
    // The task decoders refuse a bad version and another body's magic in the same way.
    EXPECT_EQ(decodeTask(view(patched(encodeTask({"status"}), 4, "\2")), task), oxstatus::kDecodeBadVersion);
    EXPECT_EQ(decodeTaskReply(view(encodeTask({"status"})), lines), oxstatus::kDecodeBadVersion);
}

// A count the bytes left cannot hold is refused from the count, before a container is sized by it.
TEST(DecisionProtocol, ForgedCountsAreRefusedWithoutAllocating) {
    // Ends right after the question count at 31, so any nonzero count finds no question bytes.
    const Bytes request = Bytes(kExampleRequest.begin(), kExampleRequest.begin() + 35);  // up to the count
    // Ends right after the explanation list count at 28.
    const Bytes reply = Bytes(kExampleReply.begin(), kExampleReply.begin() + 32);        // up to the list count
    struct Case {
        const char* what;
        Bytes body;
        std::uint32_t status;
    };
    // Only the question count is refused as too large from the count alone; 0x4000 passes that
    // check and fails as truncated. The other counts, including the context's entry count at 47,
    // fail as truncated, all without allocating by the count.
    const Case cases[] = {
        {"4 billion questions", patched(request, 31, "\xff\xff\xff\xff"), oxstatus::kDecodeTooLarge},
        {"a full part of questions, no bytes", patched(request, 31, {"\0\x40\0\0", 4}), oxstatus::kDecodeTruncated},
        {"a context of 4 billion entries",
         patched(kExampleRequest, 47, "\xff\xff\xff\xff"), oxstatus::kDecodeTruncated},
        {"4 billion explanations", patched(reply, 28, "\xff\xff\xff\xff"), oxstatus::kDecodeTruncated},
        {"a full part of answers, no bytes", patched(reply, 28, {"\0\0\0\0\0\x40\0\0", 8}),
         oxstatus::kDecodeTruncated},
        {"4 billion lines", bytesOf({"OXDU", {"\1\0\0\0\0\0\0\0", 8}, "\xff\xff\xff\xff"}),
         oxstatus::kDecodeTruncated},
    };
    for (const Case& c : cases) {
        std::uint32_t status = 0;
        // The decoders' objects are built inside the lambda, so their own allocations count too;
        // none may reach 1024 bytes.
        const std::size_t largest = largestAllocation([&] {
            DecideRequest q;
            std::deque<AznAttrList> contexts;
            DecideReply r;
            TaskReply t;
            status = c.body[3] == 'Q'   ? decodeDecide(view(c.body), q, contexts)
                     : c.body[3] == 'R' ? decodeDecideReply(view(c.body), r)
                                        : decodeTaskReply(view(c.body), t);
        });
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_LT(largest, 1024u) << c.what;
    }
}

TEST(DecisionProtocol, BodyKindFromMagicAndVersion) {
    const Bytes decide = encodeDecide(userBatch());
    const Bytes task = encodeTask({"status"});
    EXPECT_EQ(bodyKind(view(decide)), BodyKind::Decide);
    // The first eight bytes, magic and version with flags, are enough to tell.
    EXPECT_EQ(bodyKind(view(decide).substr(0, 8)), BodyKind::Decide);  // the header alone tells
    EXPECT_EQ(bodyKind(view(task)), BodyKind::Task);
    // Only the two request bodies have a kind; replies are Unknown.
    EXPECT_EQ(bodyKind(view(encodeDecideReply({}))), BodyKind::Unknown);
    EXPECT_EQ(bodyKind(view(encodeTaskReply({}))), BodyKind::Unknown);
    EXPECT_EQ(bodyKind(view(patched(task, 4, "\2"))), BodyKind::Unknown);
    // Seven bytes fall one short of the header.
    EXPECT_EQ(bodyKind(view(decide).substr(0, 7)), BodyKind::Unknown);
    // An unknown magic with a valid version is still Unknown.
    EXPECT_EQ(bodyKind({"OXNC\1\0\0\0", 8}), BodyKind::Unknown);
}

}  // namespace
