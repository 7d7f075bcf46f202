#include "runtime/mts/frame_io.h"

#include "runtime/mts/status.h"

namespace oxmts {

std::uint32_t readFrame(TlsChannel& channel, std::uint32_t maxBody, Frame& frame) {
    std::uint8_t header[kFrameHeaderSize];
    if (std::uint32_t status = channel.read(header, sizeof header)) return status;
    std::uint32_t length = static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
                           static_cast<std::uint32_t>(header[2]) << 16 | static_cast<std::uint32_t>(header[3]) << 24;
    frame.type = header[4];
    frame.body.clear();
    if (length > maxBody) return kFrameTooLarge;
    frame.body.resize(length);
    return channel.read(frame.body.data(), length);
}

std::uint32_t writeFrame(TlsChannel& channel, const std::vector<std::uint8_t>& frame, std::uint32_t maxBody) {
    if (frame.size() < kFrameHeaderSize) return kProtocolError;
    if (frame.size() - kFrameHeaderSize > maxBody) return kFrameTooLarge;
    return channel.write(frame.data(), frame.size());
}

}  // namespace oxmts
