// One accepted connection of MTSServer, served from handshake to close on a worker thread.
#pragma once

#include "runtime/mts/server.h"

#include <openssl/ssl.h>

namespace oxmts {

// Takes ownership of fd. Returns when the client leaves, is idle for the read time-out, breaks
// the protocol, or cancelFd becomes readable (the server is stopping).
void serveConnection(int fd, SSL_CTX* ctx, const MTSServerConfig& config, const MTSSessionFactory& factory,
                     int cancelFd);

}  // namespace oxmts
