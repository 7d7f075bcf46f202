/*
 * Gives OpenSSL a BIO method whose read and write go straight to a socket descriptor kept in the
 * BIO's data slot, with send using MSG_NOSIGNAL. newSocketBio builds the method once and stores
 * the descriptor in each new BIO. A transient errno sets the retry flag, which lets SSL_get_error
 * report a want instead of a system error, so the caller waits and calls again.
 */
#include "runtime/mts/socket_bio.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace oxmts {

namespace {

// The descriptor travels as a pointer-sized integer in the data slot, set by newSocketBio.
int fdOf(BIO* b) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(b))); }

bool transient(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

int bioWrite(BIO* b, const char* data, int size) {
    BIO_clear_retry_flags(b);
    ssize_t n = ::send(fdOf(b), data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    // Only with the retry flag set does OpenSSL report WANT_WRITE; any other error is left in
    // errno for SSL_ERROR_SYSCALL.
    if (transient(errno)) BIO_set_retry_write(b);
    return -1;
}

int bioRead(BIO* b, char* data, int size) {
    BIO_clear_retry_flags(b);
    ssize_t n = ::recv(fdOf(b), data, static_cast<std::size_t>(size), 0);
    if (n >= 0) return static_cast<int>(n);  // 0: the peer closed
    if (transient(errno)) BIO_set_retry_read(b);
    return -1;
}

int bioPuts(BIO* b, const char* text) {
    int size = 0;
    while (text[size]) ++size;
    return bioWrite(b, text, size);
}

long bioCtrl(BIO* b, int cmd, long, void* ptr) {
    switch (cmd) {
    case BIO_CTRL_FLUSH:
        return 1;  // nothing is buffered here
    case BIO_C_GET_FD:
        if (ptr) *static_cast<int*>(ptr) = fdOf(b);
        return fdOf(b);
    default:
        return 0;
    }
}

int bioCreate(BIO* b) {
    // -1 until newSocketBio stores the real descriptor, so a bare BIO's reads and writes fail.
    BIO_set_data(b, reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)));
    BIO_set_init(b, 1);
    return 1;
}

// Leaves the socket open: whoever passed the descriptor closes it.
int bioDestroy(BIO*) { return 1; }

BIO_METHOD* makeMethod() {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "oxmts socket");
    if (m && BIO_meth_set_write(m, bioWrite) && BIO_meth_set_read(m, bioRead) && BIO_meth_set_puts(m, bioPuts) &&
        BIO_meth_set_ctrl(m, bioCtrl) && BIO_meth_set_create(m, bioCreate) && BIO_meth_set_destroy(m, bioDestroy))
        return m;
    // A method that could not be fully set up is dropped, so newSocketBio returns NULL.
    BIO_meth_free(m);
    return nullptr;
}

}  // namespace

BIO* newSocketBio(int fd) {
    // Made once and kept for the life of the process, as OpenSSL's own methods are.
    static BIO_METHOD* const method = makeMethod();
    BIO* b = method ? BIO_new(method) : nullptr;
    if (b) BIO_set_data(b, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
    return b;
}

}  // namespace oxmts
