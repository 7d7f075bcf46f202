// The frames of one accepted connection, answered one at a time: binds, calls and unbinds handed
// to the connection's handler. The server's workers run it, never two threads at once.
#pragma once

#include "runtime/mts/frame_io.h"
#include "runtime/mts/server.h"

#include <openssl/ssl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxmts {

class FrameSession {
public:
    FrameSession(const MTSServerConfig& config, MTSPeerInfo peer, std::unique_ptr<MTSSessionHandler> handler);
    ~FrameSession();  // unbinds a session still bound
    FrameSession(const FrameSession&) = delete;
    FrameSession& operator=(const FrameSession&) = delete;

    // What goes back for one frame, and whether the connection ends once it is sent (the peer
    // broke the protocol: it is given time to read the answer).
    struct Answer {
        std::vector<std::uint8_t> frame;
        bool close = false;
    };
    Answer answer(Frame& frame);
    // The answer to a frame refused from its header (longer than allowed); the connection ends.
    static Answer refusal(std::uint8_t type, std::uint32_t status);

    bool bound() const { return bound_; }
    const MTSPeerInfo& peer() const { return peer_; }

private:
    Answer refuse(FrameType type, std::uint32_t status) const;
    template <typename Fn>
    bool guarded(const char* what, Fn fn) const;

    const MTSServerConfig& config_;
    MTSPeerInfo peer_;
    std::unique_ptr<MTSSessionHandler> handler_;
    bool bound_ = false;
};

// The subject of the peer certificate of an established connection, one line (RFC 2253).
std::string certificateSubject(SSL* ssl);
// The SHA-256 of the peer certificate (DER) of an established connection, lower-case hex; empty
// when there is none.
std::string certificateFingerprint(SSL* ssl);

}  // namespace oxmts
