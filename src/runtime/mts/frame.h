// The frames of the transport (docs/wire-protocol.md, "Transport"): a 5-byte header (u32 body
// length, u8 type) and a body. Integers are little-endian. Building and parsing only; frame_io
// moves them over a TlsChannel.
#pragma once

#include "runtime/mts/buffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oxmts {

enum class FrameType : std::uint8_t {
    Bind = 1,
    BindReply = 2,
    Call = 3,
    CallAsCred = 4,
    Reply = 5,
    Unbind = 6,
    UnbindReply = 7,
};

inline constexpr std::size_t kFrameHeaderSize = 5;

// The type that answers a request of type requestType (REPLY for anything else).
FrameType replyTypeFor(std::uint8_t requestType);

// Whole frames, header included, ready to write in one piece.
std::vector<std::uint8_t> encodeBind(std::uint32_t authnMethod, std::string_view userid, std::string_view password,
                                     std::string_view domain);
std::vector<std::uint8_t> encodeCall(const MTSBufferID& id, const std::uint8_t* request, std::size_t size);
std::vector<std::uint8_t> encodeCallAsCred(const std::uint8_t* credential, std::size_t credentialSize,
                                           const MTSBufferID& id, const std::uint8_t* request, std::size_t size);
// BIND_REPLY, REPLY, UNBIND_REPLY: a status, then (REPLY only) the reply bytes.
std::vector<std::uint8_t> encodeStatus(FrameType type, std::uint32_t status, const std::uint8_t* payload = nullptr,
                                       std::size_t size = 0);
std::vector<std::uint8_t> encodeUnbind();

// Parsed bodies. Each decoder checks every length against the bytes left and refuses trailing
// bytes: 0 or kProtocolError.
struct BindRequest {
    std::uint32_t authnMethod = 0;
    std::string userid, password, domain;
    BindRequest() = default;
    BindRequest(const BindRequest&) = delete;
    BindRequest& operator=(const BindRequest&) = delete;
    ~BindRequest();  // wipes the password
};
std::uint32_t decodeBind(const std::vector<std::uint8_t>& body, BindRequest& out);

struct CallRequest {
    std::vector<std::uint8_t> credential;  // CALL_AS_CRED only
    std::uint32_t service = 0, kind = 0, version = 0;
    std::vector<std::uint8_t> request;
};
std::uint32_t decodeCall(FrameType type, const std::vector<std::uint8_t>& body, CallRequest& out);
// The same, taking the request bytes from body instead of copying them.
std::uint32_t decodeCall(FrameType type, std::vector<std::uint8_t>&& body, CallRequest& out);

struct StatusReply {
    std::uint32_t status = 0;
    std::vector<std::uint8_t> payload;  // REPLY only
};
std::uint32_t decodeStatus(FrameType type, const std::vector<std::uint8_t>& body, StatusReply& out);
// The same, taking the payload bytes from body instead of copying them.
std::uint32_t decodeStatus(FrameType type, std::vector<std::uint8_t>&& body, StatusReply& out);

}  // namespace oxmts
