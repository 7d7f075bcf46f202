/*
 * Encodes and decodes a reply by handing the codec the whole response with its payload. Replies
 * are ordered by their OXCmdResponse part first and by their payloads after that.
 */
#include "runtime/names/names_response.h"

#include "runtime/names/codec.h"

bool NamesResponse::encode(std::vector<std::uint8_t>& out, std::uint32_t& status) const {
    status = names_codec::encodeResponse(*this, payload_, out);
    return status == 0;
}

bool NamesResponse::decode(const std::uint8_t* data, std::size_t size, std::uint32_t& status) {
    status = names_codec::decodeResponse(data, size, *this, payload_);
    return status == 0;
}

int NamesResponse::compare(const ZObject_6_0& other) const {
    if (int c = OXCmdResponse::compare(other)) return c;
    // When the base parts are equal but other is not a NamesResponse, this reply sorts after it
    // (1).
    auto* o = dynamic_cast<const NamesResponse*>(&other);
    return o ? payload_.compare(o->payload_) : 1;
}
