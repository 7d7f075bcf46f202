// Frames over a TlsChannel: the one reader and writer that client and server share.
#pragma once

#include "runtime/mts/frame.h"
#include "runtime/mts/tls_channel.h"

#include <cstdint>
#include <vector>

namespace oxmts {

struct Frame {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> body;
};

// Reads the header, then the body only when its announced length is at most maxBody: a longer
// one gives kFrameTooLarge with frame.type set (so it can be answered in kind) and nothing more
// read, after which the connection cannot be used. Otherwise the channel's statuses.
std::uint32_t readFrame(TlsChannel& channel, std::uint32_t maxBody, Frame& frame);

// Writes a frame built by frame.h; kFrameTooLarge (nothing written) when its body is over maxBody.
std::uint32_t writeFrame(TlsChannel& channel, const std::vector<std::uint8_t>& frame, std::uint32_t maxBody);

}  // namespace oxmts
