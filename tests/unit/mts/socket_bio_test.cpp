#include "runtime/mts/socket_bio.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Writing to a socket whose peer has gone must fail with a status: with the default action of
// SIGPIPE, a plain write() would end this test program.
TEST(SocketBio, WriteToAClosedPeerFailsWithoutSigpipe) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ::close(fds[1]);
    BIO* bio = oxmts::newSocketBio(fds[0]);
    ASSERT_NE(bio, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE(BIO_write(bio, "ping", 4), 0);
        EXPECT_FALSE(BIO_should_retry(bio));
    }
    char buf[4];
    EXPECT_EQ(BIO_read(bio, buf, sizeof buf), 0);  // end of stream
    BIO_free(bio);
    ::close(fds[0]);
}

}  // namespace
