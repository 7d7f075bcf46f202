// Reading the reply of a command sent as bytes (commandProtocol::sendEncoded): by a reader of its
// own shape where it has that shape, as records where it has another, and as one status where it
// reads neither way or never came. Shared by every command the library sends as bytes.
#pragma once

#include "runtime/names/cmd_response.h"
#include "runtime/names/codec.h"
#include "runtime/names/codec_stream.h"
#include "runtime/names/rvobject.h"

#include <cstdint>
#include <vector>

// status is what sendEncoded returned (not kNotSupported: the caller then sends the
// command as records instead). read(data, size, rsp, status) is the shape's reader; records(payload)
// takes an ok reply of another shape read as a record. On failure rsp holds the one status.
template <class Read, class Records>
void oxReadEncodedReply(std::uint32_t status, const std::vector<std::uint8_t>& answer, OXCmdResponse& rsp, Read read,
                        Records records) {
    if (status == 0) {
        switch (read(answer.data(), answer.size(), rsp, status)) {
            case names_codec::ReplyShape::Read: return;
            case names_codec::ReplyShape::Invalid: break;
            case names_codec::ReplyShape::Other: {
                RVObject payload;
                status = names_codec::decodeResponse(answer.data(), answer.size(), rsp, payload);
                if (status == 0 && rsp.isOk()) records(payload);
                break;
            }
        }
    }
    if (status != 0) {
        rsp = OXCmdResponse();
        rsp.addMsg(status);
    }
}
