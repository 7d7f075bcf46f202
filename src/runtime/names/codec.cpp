/*
 * Frames commands, replies and standalone records behind a 12-byte header (magic, version, zero
 * flags, body length) and uses the record codec for the body. encodeMessage measures the whole
 * message before writing anything, so an oversized or over-deep payload fails with out left empty.
 * decodeMessage checks the header against the exact buffer size and bounds the body reader to the
 * declared length. The streaming MessageWriter writes the same header with a zero length, which
 * finish patches afterwards. readCommand and readReply share decodeMessage with the record
 * decoders, so both paths accept the same bytes.
 */
#include "runtime/names/codec.h"

#include "runtime/names/codec_record.h"
#include "runtime/names/codec_stream.h"
#include "runtime/svc/statuses.h"

#include <new>
#include <string_view>

namespace names_codec {

namespace {

constexpr std::string_view kCommandMagic = "OXNC";
constexpr std::string_view kResponseMagic = "OXNR";
constexpr std::string_view kObjectMagic = "OXNO";
// The fewest bytes one reply message can take. It is used to reject a forged message count, and,
// plus the text length, to size a message for encoding.
constexpr std::size_t kMinMessage = 4 + 4 + 4;  // status, modifier, text length


// The body length field is the u32 at offset 8, which MessageWriter::finish overwrites. Flags are
// always written as 0, and the decoder refuses any other value.
void writeHeader(wire::Writer& w, std::string_view magic, std::size_t bodyBytes) {
    w.bytes(magic);
    w.u16(kVersion);
    w.u16(0);
    w.u32(static_cast<std::uint32_t>(bodyBytes));
}

// The ok flag and messages of a reply.
void writeReplyFixed(wire::Writer& w, const OXCmdResponse& rsp, const std::vector<const OXMessage*>& msgs) {
    w.u8(rsp.isOk() ? 1 : 0);
    w.u32(static_cast<std::uint32_t>(msgs.size()));
    for (const OXMessage* m : msgs) {
        w.u32(m->getStatus());
        w.i32(m->getModifier());
        w.text(m->getText().str());
    }
}

std::vector<const OXMessage*> messagesOf(const OXCmdResponse& rsp, std::size_t& fixedBytes) {
    std::vector<const OXMessage*> msgs;
    // fixedBytes is the exact size that writeReplyFixed writes: 1 for ok, 4 for the count, and 12
    // plus the text bytes per message. For example, texts of 5 and 0 bytes give 5 + 17 + 12 = 34.
    fixedBytes = 1 + 4;
    for (std::size_t i = 0; i < rsp.getMsgCount(); ++i) {
        // Null entries are skipped here, and the count written is msgs.size(), so the count and
        // the messages written agree.
        if (const OXMessage* m = rsp.getMsg(i)) {
            msgs.push_back(m);
            fixedBytes += kMinMessage + m->getText().length();
        }
    }
    return msgs;
}

// The ok flag and messages of a reply into msgs.
void readReplyFixed(wire::Reader& r, OXCmdResponse& msgs) {
    std::uint8_t ok = r.u8();
    // An ok byte other than 0 or 1 is refused. The check only runs if the byte was read, so a
    // truncation status is not overwritten.
    if (r.ok() && ok > 1) r.fail(oxstatus::kDecodeInvalid);
    // The count is checked against kMinMessage bytes per message, so a count that the remaining
    // bytes cannot hold fails before the loop runs.
    std::uint32_t n = r.count(kMinMessage);
    for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
        std::uint32_t st = r.u32();
        std::int32_t modifier = r.i32();
        std::string_view text = r.text();
        // A message is added only when all three of its fields were read.
        if (r.ok()) msgs.addMsg(st, modifier, ZUTF8String_6_0(text.data(), text.size()));
    }
    // As received: a reply may carry messages with non-zero statuses and still be ok.
    msgs.setOk(ok == 1);
}

// Header, the fixed part that writeFixed writes (fixedBytes long), then the payload record.
template <typename WriteFixed>
std::uint32_t encodeMessage(std::string_view magic, std::size_t fixedBytes, const RVObject& payload,
                            std::vector<std::uint8_t>& out, WriteFixed writeFixed) {
    std::uint32_t status = wire::guarded([&]() -> std::uint32_t {
        out.clear();
        // The size starts as header plus fixed part, and measureObject adds the payload at depth
        // 1. It stops at kMaxMessageBytes or kMaxDepth, so the buffer is reserved once and nothing
        // is written for a message the decoder would refuse.
        std::size_t size = kHeaderBytes + fixedBytes;
        if (size > kMaxMessageBytes) return oxstatus::kDecodeTooLarge;
        if (std::uint32_t s = detail::measureObject(payload, 1, kMaxMessageBytes, size)) return s;
        out.reserve(size);
        wire::Writer w(out);
        // The body length is known before writing because of the measure step, so no patching is
        // needed.
        writeHeader(w, magic, size - kHeaderBytes);
        writeFixed(w);
        detail::writeObject(w, payload);
        return 0;
    });
    // Clears out on every non-zero status, whether it came from inside the lambda or from guarded
    // itself.
    if (status != 0) out.clear();
    return status;
}

// Checks the header and hands a reader over exactly the body to readBody, which must consume it.
template <typename ReadBody>
std::uint32_t decodeMessage(std::string_view magic, const std::uint8_t* data, std::size_t size, ReadBody readBody) {
    return wire::guarded([&]() -> std::uint32_t {
        // A null pointer is accepted only with size 0, which then fails as truncated below.
        if (!data && size != 0) return oxstatus::kDecodeInvalid;
        if (size > kMaxMessageBytes) return oxstatus::kDecodeTooLarge;
        if (size < kHeaderBytes) return oxstatus::kDecodeTruncated;
        wire::Reader h(data, kHeaderBytes);
        std::string_view m = h.bytes(magic.size());
        std::uint16_t version = h.u16();
        std::uint16_t flags = h.u16();
        std::uint32_t body = h.u32();
        // A wrong magic and a wrong version both report kDecodeBadVersion.
        if (m != magic || version != kVersion) return oxstatus::kDecodeBadVersion;
        if (flags != 0) return oxstatus::kDecodeInvalid;
        // A declared length past the limit reports kDecodeTooLarge, even when the buffer is
        // shorter, because this check comes before the truncation check.
        if (body > kMaxMessageBytes - kHeaderBytes) return oxstatus::kDecodeTooLarge;
        // The declared body must exactly fill the bytes after the header: fewer bytes is
        // truncation, and extra bytes are invalid.
        if (body > size - kHeaderBytes) return oxstatus::kDecodeTruncated;
        if (body < size - kHeaderBytes) return oxstatus::kDecodeInvalid;  // bytes after the message
        // The body reader sees only body bytes, so readBody cannot read into anything past the
        // message.
        wire::Reader r(data + kHeaderBytes, body);
        readBody(r);
        r.finish();
        // The result is the reader's own status, so the first failure inside readBody or finish
        // becomes the return value.
        return r.status();
    });
}

}  // namespace

std::uint32_t encodeCommand(std::uint32_t code, const RVObject& payload, std::vector<std::uint8_t>& out) {
    // The fixed part is just the 4-byte code.
    return encodeMessage(kCommandMagic, 4, payload, out, [&](wire::Writer& w) { w.u32(code); });
}

std::uint32_t decodeCommand(const std::uint8_t* data, std::size_t size, std::uint32_t& code, RVObject& payload) {
    // Decodes into locals and moves them into code and payload only on success, which leaves both
    // untouched on failure.
    std::uint32_t c = 0;
    RVObject p;
    std::uint32_t status = decodeMessage(kCommandMagic, data, size, [&](wire::Reader& r) {
        c = r.u32();
        detail::readObject(r, 1, p);
    });
    if (status == 0) {
        code = c;
        payload = std::move(p);
    }
    return status;
}

std::uint32_t encodeResponse(const OXCmdResponse& rsp, const RVObject& payload, std::vector<std::uint8_t>& out) {
    std::size_t fixed = 0;
    // messagesOf runs once, so the size that is measured and the messages that are written come
    // from the same list.
    const std::vector<const OXMessage*> msgs = messagesOf(rsp, fixed);
    return encodeMessage(kResponseMagic, fixed, payload, out,
                         [&](wire::Writer& w) { writeReplyFixed(w, rsp, msgs); });
}

std::uint32_t decodeResponse(const std::uint8_t* data, std::size_t size, OXCmdResponse& rsp, RVObject& payload) {
    RVObject p;
    // Shares readReply with the streaming path; its payload reader decodes the record at depth 1.
    // rsp is assigned inside readReply only on success.
    std::uint32_t status = readReply(data, size, rsp, [&](wire::Reader& r) { detail::readObject(r, 1, p); });
    if (status == 0) payload = std::move(p);
    return status;
}

std::uint32_t encodeObject(const RVObject& object, std::vector<std::uint8_t>& out) {
    // There is no fixed part, so the body is the record alone.
    return encodeMessage(kObjectMagic, 0, object, out, [](wire::Writer&) {});
}

std::uint32_t decodeObject(const std::uint8_t* data, std::size_t size, RVObject& object) {
    RVObject p;
    std::uint32_t status =
        decodeMessage(kObjectMagic, data, size, [&](wire::Reader& r) { detail::readObject(r, 1, p); });
    if (status == 0) object = std::move(p);
    return status;
}

// ---- Streaming (codec_stream.h) ----------------------------------------------------------------

MessageWriter::MessageWriter(std::vector<std::uint8_t>& out) : out_(out), w_(out) {}

MessageWriter MessageWriter::command(std::vector<std::uint8_t>& out, std::uint32_t code) {
    // Starts from an empty buffer so the header sits at offset 0, which is where finish patches
    // the length at offset 8.
    out.clear();
    MessageWriter m(out);
    // The length is written as 0 for now. Without finish, decodeMessage would see trailing bytes
    // after a zero-length body and return kDecodeInvalid.
    writeHeader(m.w_, kCommandMagic, 0);
    m.w_.u32(code);
    return m;
}

MessageWriter MessageWriter::reply(std::vector<std::uint8_t>& out, const OXCmdResponse& rsp) {
    out.clear();
    MessageWriter m(out);
    std::size_t fixed = 0;
    const std::vector<const OXMessage*> msgs = messagesOf(rsp, fixed);
    writeHeader(m.w_, kResponseMagic, 0);
    // Writes the same prefix as encodeResponse, so the bytes read back through decodeResponse or
    // readReply.
    writeReplyFixed(m.w_, rsp, msgs);
    return m;
}

// Uses the same layout that writeRecord uses for an attribute head. The caller must then write
// exactly count values of that kind.
void MessageWriter::attribute(std::string_view name, RVObject::Kind kind, std::uint32_t count) {
    w_.text(name);
    w_.u8(static_cast<std::uint8_t>(kind));
    w_.u32(count);
}

void MessageWriter::list(const AznAttrList& list) { writeList(w_, list); }

std::uint32_t MessageWriter::fail(std::uint32_t status) {
    // Leaves no partial message in out.
    out_.clear();
    return status;
}

std::uint32_t MessageWriter::finish() {
    // Checks the size only once the whole message is in out, then writes the body length into the
    // header.
    if (out_.size() > kMaxMessageBytes) return fail(oxstatus::kDecodeTooLarge);
    w_.patch32(8, static_cast<std::uint32_t>(out_.size() - kHeaderBytes));
    return 0;
}

std::uint32_t readCommand(const std::uint8_t* data, std::size_t size, std::uint32_t& code,
                          const std::function<void(wire::Reader&)>& payload) {
    std::uint32_t c = 0;
    std::uint32_t status = decodeMessage(kCommandMagic, data, size, [&](wire::Reader& r) {
        c = r.u32();
        // payload is called only if the code was read, and it receives the reader positioned at
        // the payload record.
        if (r.ok()) payload(r);
    });
    // code is set only on success.
    if (status == 0) code = c;
    return status;
}

std::uint32_t readReply(const std::uint8_t* data, std::size_t size, OXCmdResponse& rsp,
                        const std::function<void(wire::Reader&)>& payload) {
    // Decodes into a fresh response and copies it into rsp only when the whole message decoded,
    // payload included, so a failing payload leaves rsp as it was.
    OXCmdResponse msgs;
    std::uint32_t status = decodeMessage(kResponseMagic, data, size, [&](wire::Reader& r) {
        readReplyFixed(r, msgs);
        if (r.ok()) payload(r);
    });
    if (status == 0) rsp = msgs;
    return status;
}

}  // namespace names_codec
