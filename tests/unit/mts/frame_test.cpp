/*
 * Checks the oxmts frame codec: a frame is a 5-byte header, a little-endian 32-bit body length and
 * a type byte, followed by the body. Bodies hold 32-bit little-endian numbers and count-prefixed
 * strings, while a call's request bytes run to the end of the body. The tests pin exact bytes,
 * decode what was encoded, expect kProtocolError for malformed bodies and check which reply type
 * answers each request type.
 */
#include "runtime/mts/frame.h"
#include "runtime/svc/statuses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace oxmts;

using Bytes = std::vector<std::uint8_t>;

// Converts between text and raw bytes, for building bodies and comparing payloads.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The body of a whole frame, after checking its header.
Bytes bodyOf(const Bytes& frame, FrameType type) {
    EXPECT_GE(frame.size(), kFrameHeaderSize);
    // Byte 3 is cast first so the shift by 24 is done unsigned; the lower bytes, promoted to int,
    // fit after shifts of 16 or less. For example {21,0,0,0} gives 21.
    std::uint32_t length = frame[0] | frame[1] << 8 | frame[2] << 16 | static_cast<std::uint32_t>(frame[3]) << 24;
    EXPECT_EQ(length, frame.size() - kFrameHeaderSize);
    EXPECT_EQ(frame[4], static_cast<std::uint8_t>(type));
    return Bytes(frame.begin() + kFrameHeaderSize, frame.end());
}

TEST(Frames, LayoutIsLittleEndianLengthTypeBody) {
    // The body is the method, then user, password and domain, each as a count and its bytes: 4 + 6
    // + 6 + 5 = 21.
    Bytes bind = encodeBind(2, "ab", "pw", "D");
    const Bytes expected = {
        21, 0, 0, 0, 1,                         // body length, BIND
        2, 0, 0, 0,                             // authentication method
        2, 0, 0, 0, 'a', 'b', 2, 0, 0, 0, 'p', 'w', 1, 0, 0, 0, 'D',
    };
    EXPECT_EQ(bind, expected);
    // 517, 1536 and 1 go out as 05 02 00 00, 00 06 00 00 and 01 00 00 00, and the three request
    // bytes follow with no count: 12 + 3 = 15.
    const Bytes call = {15, 0, 0, 0, 3, 5, 2, 0, 0, 0, 6, 0, 0, 1, 0, 0, 0, 'x', 'y', 'z'};
    EXPECT_EQ(encodeCall(MTSBufferID(517, 1536, 1), reinterpret_cast<const std::uint8_t*>("xyz"), 3), call);
    EXPECT_EQ(encodeUnbind(), (Bytes{0, 0, 0, 0, 6}));
}

TEST(Frames, EveryBodyDecodesToWhatWasEncoded) {
    BindRequest bind;
    ASSERT_EQ(decodeBind(bodyOf(encodeBind(2, "sec_master", "secret", "Default"), FrameType::Bind), bind), 0u);
    EXPECT_EQ(bind.authnMethod, 2u);
    EXPECT_EQ(bind.userid, "sec_master");
    EXPECT_EQ(bind.password, "secret");
    EXPECT_EQ(bind.domain, "Default");

    Bytes req = bytes("request"), cred = bytes("credential");
    CallRequest call;
    // A credential body starts with the count-prefixed credential, then the buffer id and request
    // as in a plain call.
    ASSERT_EQ(decodeCall(FrameType::CallAsCred,
                         bodyOf(encodeCallAsCred(cred.data(), cred.size(), MTSBufferID(1, 2, 3), req.data(), req.size()),
                                FrameType::CallAsCred),
                         call),
              0u);
    EXPECT_EQ(text(call.credential), "credential");
    EXPECT_EQ(call.service, 1u);
    EXPECT_EQ(call.kind, 2u);
    EXPECT_EQ(call.version, 3u);
    EXPECT_EQ(text(call.request), "request");

    CallRequest empty;
    ASSERT_EQ(decodeCall(FrameType::Call, bodyOf(encodeCall(MTSBufferID(1, 2, 3), nullptr, 0), FrameType::Call), empty),
              0u);
    EXPECT_TRUE(empty.request.empty());

    StatusReply reply;
    ASSERT_EQ(decodeStatus(FrameType::Reply, bodyOf(encodeStatus(FrameType::Reply, 0x1234u, req.data(), req.size()),
                                                    FrameType::Reply),
                           reply),
              0u);
    EXPECT_EQ(reply.status, 0x1234u);
    EXPECT_EQ(text(reply.payload), "request");
    // Only REPLY carries bytes after the status.
    EXPECT_EQ(encodeStatus(FrameType::BindReply, 7, req.data(), req.size()).size(), kFrameHeaderSize + 4);
}

TEST(Frames, MalformedBodiesAreRefused) {
    // Bodies written out: method 2, user "u", password "p", domain "d"; a credential "c".
    const Bytes bind = {2, 0, 0, 0, 1, 0, 0, 0, 'u', 1, 0, 0, 0, 'p', 1, 0, 0, 0, 'd'};
    // A user count of 255 where the whole body is 19 bytes.
    const Bytes longCount = {2, 0, 0, 0, 0xFF, 0, 0, 0, 'u', 1, 0, 0, 0, 'p', 1, 0, 0, 0, 'd'};
    // A count of 0xFFFFFFFF, which must be refused like any other count past the end.
    const Bytes hugeCount = {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'u', 1, 0, 0, 0, 'p', 1, 0, 0, 0, 'd'};
    const Bytes trailing = {2, 0, 0, 0, 1, 0, 0, 0, 'u', 1, 0, 0, 0, 'p', 1, 0, 0, 0, 'd', 0};
    const Bytes cred = {1, 0, 0, 0, 'c', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // A credential count of 200 in a 17-byte body.
    const Bytes credTooLong = {200, 0, 0, 0, 'c', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // A zero credential count: the empty credential is refused even though the buffer id after it
    // is whole.
    Bytes credEmpty = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

    struct Case {
        const char* what;
        FrameType type;
        Bytes body;
    } cases[] = {
        {"bind: empty", FrameType::Bind, {}},
        {"bind: count past the end", FrameType::Bind, longCount},
        {"bind: count near 4 GiB", FrameType::Bind, hugeCount},
        {"bind: cut in the domain", FrameType::Bind, Bytes(bind.begin(), bind.end() - 1)},
        {"bind: trailing bytes", FrameType::Bind, trailing},
        {"call: buffer id cut", FrameType::Call, {1, 0, 0, 0, 2, 0, 0, 0, 3}},
        {"call as cred: credential past the end", FrameType::CallAsCred, credTooLong},
        {"call as cred: empty credential", FrameType::CallAsCred, credEmpty},
        {"call as cred: no buffer id", FrameType::CallAsCred, Bytes(cred.begin(), cred.begin() + 5)},
        {"reply: no status", FrameType::Reply, {1, 2, 3}},
        {"bind reply: trailing bytes", FrameType::BindReply, {0, 0, 0, 0, 9}},
    };
    // Each body goes to the decoder for its type, and every one must fail with kProtocolError.
    for (const Case& c : cases) {
        std::uint32_t status = 0;
        if (c.type == FrameType::Bind) {
            BindRequest r;
            status = decodeBind(c.body, r);
        } else if (c.type == FrameType::Call || c.type == FrameType::CallAsCred) {
            CallRequest r;
            status = decodeCall(c.type, c.body, r);
        } else {
            StatusReply r;
            status = decodeStatus(c.type, c.body, r);
        }
        EXPECT_EQ(status, oxstatus::kProtocolError) << c.what;
    }
    CallRequest r;
    // decodeCall refuses the Reply type even when the body is a well-formed call.
    EXPECT_EQ(decodeCall(FrameType::Reply, bodyOf(encodeCall(MTSBufferID(1, 1, 1), nullptr, 0), FrameType::Call), r),
              oxstatus::kProtocolError);
}

TEST(Frames, RepliesAnswerInKind) {
    // Type 1 maps to BindReply and 6 to UnbindReply; 3, 4 and an unknown 0xEE all map to Reply.
    EXPECT_EQ(replyTypeFor(1), FrameType::BindReply);
    EXPECT_EQ(replyTypeFor(3), FrameType::Reply);
    EXPECT_EQ(replyTypeFor(4), FrameType::Reply);
    EXPECT_EQ(replyTypeFor(6), FrameType::UnbindReply);
    EXPECT_EQ(replyTypeFor(0xEE), FrameType::Reply);
}

}  // namespace
