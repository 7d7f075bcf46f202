/*
 * Encodes and decodes a command's code and payload through the names codec, reporting the codec's
 * status and treating status 0 as success.
 */
#include "runtime/names/names_cmd.h"

#include "runtime/names/codec.h"

bool NamesCmd::encode(std::vector<std::uint8_t>& out, std::uint32_t& status) const {
    status = names_codec::encodeCommand(code_, payload_, out);
    return status == 0;
}

bool NamesCmd::decode(const std::uint8_t* data, std::size_t size, std::uint32_t& status) {
    status = names_codec::decodeCommand(data, size, code_, payload_);
    return status == 0;
}
