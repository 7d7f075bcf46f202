#include "adminapi/protocol/list_reply.h"

namespace oxlist {

using names_codec::ReplyShape;

ReplyShape decodeReply(const std::uint8_t* data, std::size_t size, std::string_view attribute, OXCmdResponse& rsp,
                       TextListSink& texts, std::uint32_t& status) {
    bool other = false;
    OXCmdResponse msgs;
    status = names_codec::readReply(data, size, msgs, [&](wire::Reader& r) {
        const std::uint32_t attributes = r.u32();
        if (!r.ok()) return;
        if (attributes > 1) return names_codec::otherShape(r, other);
        if (attributes == 1) {
            names_codec::AttributeHead a;
            if (!names_codec::readAttributeHead(r, a)) return;
            if (a.name != attribute || a.kind != RVObject::Kind::String) return names_codec::otherShape(r, other);
            // A sink that cannot hold the texts is offered no more of them, but the reply is still
            // read to its end: its messages stand, and the sink reports its own failure.
            bool taking = texts.start(a.count);
            for (std::uint32_t i = 0; i < a.count && r.ok(); ++i) {
                const std::string_view text = r.text();
                if (r.ok() && taking) taking = texts.add(text);
            }
        }
        names_codec::noScopes(r, other);
    });
    if (other) {
        status = 0;
        return ReplyShape::Other;
    }
    if (status != 0) return ReplyShape::Invalid;
    if (!msgs.isOk()) texts.start(0);  // a refusal gives no names, whatever its payload holds
    rsp = msgs;
    return ReplyShape::Read;
}

ReplyShape decodeReplyKeeping(std::vector<std::uint8_t>& bytes, std::string_view attribute, OXCmdResponse& rsp,
                              TextListSink& texts, std::uint32_t& status) {
    texts.readingFrom(&bytes);
    const ReplyShape shape = decodeReply(bytes.data(), bytes.size(), attribute, rsp, texts, status);
    if (shape == ReplyShape::Read) texts.keep(bytes);
    texts.readingFrom(nullptr);
    return shape;
}

}  // namespace oxlist
