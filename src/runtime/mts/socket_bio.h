// A socket BIO for TLS that writes with MSG_NOSIGNAL: a peer that has gone away gives EPIPE, never
// the SIGPIPE that would kill the program using the library. The BIO does not own the socket.
#pragma once

#include <openssl/bio.h>

namespace oxmts {

// NULL when OpenSSL cannot make it.
BIO* newSocketBio(int fd);

}  // namespace oxmts
