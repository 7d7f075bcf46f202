// A list command's reply read straight from its bytes: the texts of its one attribute go to the
// caller's sink as they are read, with no record of them built first (a listing of ten thousand
// users would otherwise hold each name three times over on its way to the caller).
#pragma once

#include "adminapi/frame/text_list.h"
#include "runtime/names/cmd_response.h"
#include "runtime/names/codec_stream.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace oxlist {

// Reads a reply: its messages into rsp and, when it is ok, the string values of its attribute
// named attribute into texts (none when the reply has no attribute). Other: a valid reply of
// another shape, to be read as records (texts may have been started); Invalid: a reply that does
// not decode (status says why).
names_codec::ReplyShape decodeReply(const std::uint8_t* data, std::size_t size, std::string_view attribute,
                                    OXCmdResponse& rsp, TextListSink& texts, std::uint32_t& status);

// The same on a reply whose texts the sink may keep where they lie (TextListSink::readingFrom):
// once the reply is read in full the sink may take bytes over, which is then not read again.
names_codec::ReplyShape decodeReplyKeeping(std::vector<std::uint8_t>& bytes, std::string_view attribute,
                                           OXCmdResponse& rsp, TextListSink& texts, std::uint32_t& status);

}  // namespace oxlist
