/*
 * Builds and parses transport frames. Each encoder asks start for the header with a precomputed
 * body length and then appends the body fields in order, so that length must match the bytes
 * appended. Decoders receive the body alone and read it through BodyReader, where every read is
 * bounds-checked and fails rather than running past the end. The trailing request or payload bytes
 * are moved out of the body vector rather than copied.
 */
#include "runtime/mts/frame.h"

#include "runtime/mts/status.h"
#include "runtime/zutil/secret.h"

#include <cstring>

namespace oxmts {

namespace {

// Little-endian: the low byte goes first, so 0x01020304 is written as 04 03 02 01.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void putBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
    if (size) out.insert(out.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
}

// A u32 byte count followed by the bytes; an empty string is written as four zero bytes.
void putCounted(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
    putU32(out, static_cast<std::uint32_t>(size));
    putBytes(out, data, size);
}

// A frame of bodySize bytes: the header now, the body appended by the caller.
std::vector<std::uint8_t> start(FrameType type, std::size_t bodySize) {
    std::vector<std::uint8_t> out;
    // One allocation for the whole frame, since the caller appends exactly bodySize bytes.
    out.reserve(kFrameHeaderSize + bodySize);
    putU32(out, static_cast<std::uint32_t>(bodySize));
    out.push_back(static_cast<std::uint8_t>(type));
    return out;
}

void putId(std::vector<std::uint8_t>& out, const MTSBufferID& id) {
    putU32(out, id.service());
    putU32(out, id.kind());
    putU32(out, id.version());
}

class BodyReader {
public:
    explicit BodyReader(const std::vector<std::uint8_t>& body)
        : p_(body.data()), left_(body.size()), size_(body.size()) {}
    std::size_t consumed() const { return size_ - left_; }

    // Fails without consuming anything when fewer than four bytes remain.
    bool u32(std::uint32_t& v) {
        if (left_ < 4) return false;
        v = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
            static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
        advance(4);
        return true;
    }
    template <typename Bytes>
    bool counted(Bytes& out) {
        std::uint32_t size = 0;
        // The count is checked against the bytes left after it, so a count larger than the body
        // fails instead of reading beyond it.
        if (!u32(size) || size > left_) return false;
        out.assign(p_, p_ + size);
        advance(size);
        return true;
    }
    template <typename Bytes>
    void rest(Bytes& out) {
        out.assign(p_, p_ + left_);
        advance(left_);
    }
    bool done() const { return left_ == 0; }

private:
    void advance(std::size_t n) {
        p_ += n;
        left_ -= n;
    }
    const std::uint8_t* p_;
    std::size_t left_;
    std::size_t size_;
};

}  // namespace

// Any other byte, including Call, CallAsCred and values outside the enum, is answered with Reply.
FrameType replyTypeFor(std::uint8_t requestType) {
    switch (static_cast<FrameType>(requestType)) {
    case FrameType::Bind:
        return FrameType::BindReply;
    case FrameType::Unbind:
        return FrameType::UnbindReply;
    default:
        return FrameType::Reply;
    }
}

std::vector<std::uint8_t> encodeBind(std::uint32_t authnMethod, std::string_view userid, std::string_view password,
                                     std::string_view domain) {
    // 16 is the authentication method plus the three counts. For example, userid "ab", password
    // "xyz" and an empty domain give a body of 21 bytes and a frame of 26.
    auto out = start(FrameType::Bind, 16 + userid.size() + password.size() + domain.size());
    putU32(out, authnMethod);
    putCounted(out, userid.data(), userid.size());
    putCounted(out, password.data(), password.size());
    putCounted(out, domain.data(), domain.size());
    return out;
}

std::vector<std::uint8_t> encodeCall(const MTSBufferID& id, const std::uint8_t* request, std::size_t size) {
    auto out = start(FrameType::Call, 12 + size);
    putId(out, id);
    putBytes(out, request, size);
    return out;
}

std::vector<std::uint8_t> encodeCallAsCred(const std::uint8_t* credential, std::size_t credentialSize,
                                           const MTSBufferID& id, const std::uint8_t* request, std::size_t size) {
    // The credential's count, the credential, the three u32 of the buffer id, then the request.
    auto out = start(FrameType::CallAsCred, 4 + credentialSize + 12 + size);
    putCounted(out, credential, credentialSize);
    putId(out, id);
    putBytes(out, request, size);
    return out;
}

std::vector<std::uint8_t> encodeStatus(FrameType type, std::uint32_t status, const std::uint8_t* payload,
                                       std::size_t size) {
    // Only Reply carries a payload; for the other types it is dropped and the body is the status
    // alone.
    if (type != FrameType::Reply) size = 0;
    auto out = start(type, 4 + size);
    putU32(out, status);
    putBytes(out, payload, size);
    return out;
}

std::vector<std::uint8_t> encodeUnbind() { return start(FrameType::Unbind, 0); }

BindRequest::~BindRequest() { oxrt::wipe(password); }

std::uint32_t decodeBind(const std::vector<std::uint8_t>& body, BindRequest& out) {
    BodyReader r(body);
    // The && chain stops at the first short read, and done() refuses any bytes after the domain.
    bool ok = r.u32(out.authnMethod) && r.counted(out.userid) && r.counted(out.password) && r.counted(out.domain) &&
              r.done();
    return ok ? 0 : kProtocolError;
}

namespace {

// The bytes of body after its first offset bytes, moved rather than copied: a call or reply may
// be megabytes.
void takeRest(std::vector<std::uint8_t>&& body, std::size_t offset, std::vector<std::uint8_t>& out) {
    body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(offset));
    out = std::move(body);
}

}  // namespace

std::uint32_t decodeCall(FrameType type, std::vector<std::uint8_t>&& body, CallRequest& out) {
    BodyReader r(body);
    if (type == FrameType::CallAsCred) {
        // CallAsCred needs a non-empty credential; any type other than Call or CallAsCred is a
        // protocol error.
        if (!r.counted(out.credential) || out.credential.empty()) return kProtocolError;
    } else if (type != FrameType::Call) {
        return kProtocolError;
    }
    if (!r.u32(out.service) || !r.u32(out.kind) || !r.u32(out.version)) return kProtocolError;
    // No trailing check here: everything after the buffer id is the request, which may be empty.
    takeRest(std::move(body), r.consumed(), out.request);
    return 0;
}

std::uint32_t decodeCall(FrameType type, const std::vector<std::uint8_t>& body, CallRequest& out) {
    // Copies body and hands the copy to the moving overload.
    return decodeCall(type, std::vector<std::uint8_t>(body), out);
}

std::uint32_t decodeStatus(FrameType type, std::vector<std::uint8_t>&& body, StatusReply& out) {
    BodyReader r(body);
    if (!r.u32(out.status)) return kProtocolError;
    // A Reply takes every byte after the status as its payload; other types must end right after
    // the status.
    if (type == FrameType::Reply)
        takeRest(std::move(body), r.consumed(), out.payload);
    else if (!r.done())
        return kProtocolError;
    return 0;
}

std::uint32_t decodeStatus(FrameType type, const std::vector<std::uint8_t>& body, StatusReply& out) {
    return decodeStatus(type, std::vector<std::uint8_t>(body), out);
}

}  // namespace oxmts
