#include "runtime/mts/frame_io.h"

#include "runtime/svc/statuses.h"

#include <algorithm>

namespace oxmts {

namespace {
constexpr std::size_t kChunk = 256 * 1024;
}  // namespace

std::uint32_t readFrame(TlsChannel& channel, std::uint32_t maxBody, Frame& frame) {
    std::uint8_t header[kFrameHeaderSize];
    if (std::uint32_t status = channel.read(header, sizeof header)) return status;
    std::uint32_t length = static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
                           static_cast<std::uint32_t>(header[2]) << 16 | static_cast<std::uint32_t>(header[3]) << 24;
    frame.type = header[4];
    frame.body.clear();
    if (length > maxBody) return oxstatus::kFrameTooLarge;
    // The body is written only as it arrives: the room reserved for it is address space, and
    // memory is touched chunk by chunk, so a peer that announces the largest frame and sends
    // nothing costs a few pages, not what it announced.
    frame.body.reserve(length);
    std::size_t got = 0;
    while (got < length) {
        const std::size_t chunk = std::min<std::size_t>(length - got, kChunk);
        frame.body.resize(got + chunk);
        if (std::uint32_t status = channel.read(frame.body.data() + got, chunk)) {
            frame.body.clear();
            return status;
        }
        got += chunk;
    }
    return 0;
}

std::uint32_t writeFrame(TlsChannel& channel, const std::vector<std::uint8_t>& frame, std::uint32_t maxBody) {
    if (frame.size() < kFrameHeaderSize) return oxstatus::kProtocolError;
    if (frame.size() - kFrameHeaderSize > maxBody) return oxstatus::kFrameTooLarge;
    return channel.write(frame.data(), frame.size());
}

}  // namespace oxmts
