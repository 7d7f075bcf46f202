/*
 * Exercises the loopback fixture end to end: bind, calls, delegated calls and unbind, then the
 * status each failure ends in. Those failures are certificate faults on either side, unusable key
 * databases, a taken port and a throwing handler. Each test starts its own RunningServer, so
 * servers never share a port or a log. Clients reach the server through makeClient and call, and
 * assertions read the log the server's handlers fill. One test drives TlsChannel directly over a
 * socket pair to inspect the certificates each end received.
 */
#include "runtime/mts/tls_channel.h"
#include "runtime/mts/tls_context.h"
#include "runtime/svc/statuses.h"
#include "unit/mts/transport_support.h"

#include <sys/socket.h>

namespace {

using namespace transport_test;
using namespace oxstatus;

TEST(Transport, BindCallAndUnbind) {
    RunningServer server;
    ASSERT_EQ(server.start(), 0u);
    ASSERT_NE(server.port(), 0);
    auto client = makeClient(clientEnv(), server.port());
    EXPECT_STREQ(client->getServer(), "127.0.0.1");
    EXPECT_EQ(client->getServerPort(), server.port());

    std::string reply;
    EXPECT_EQ(call(*client, "early", reply), kNotBound);  // nothing connected yet
    ASSERT_EQ(client->bindToServer(), 0u);
    // The factory logs the peer's certificate subject before the handler's bind runs, so both
    // lines are present once bindToServer has returned 0. The bind line shows the password method
    // reaching the handler as 2.
    EXPECT_TRUE(server.log.has("peer CN=sec_master"));
    EXPECT_TRUE(server.log.has("bind alice@Default method 2"));

    EXPECT_EQ(call(*client, "hello", reply), 0u);
    EXPECT_EQ(reply, "echo:hello");
    EXPECT_EQ(call(*client, "size:300000", reply), 0u);  // larger than one TLS record
    EXPECT_EQ(reply, std::string(300000, 'r'));

    const std::string credential = "delegated-credential";
    azn_buffer_desc cred{credential.size(), const_cast<char*>(credential.data())};
    MTSBuffer request(MTSBufferID(517, 1536, 0), 3, reinterpret_cast<const std::uint8_t*>("cmd"));
    MTSBuffer out;
    // EchoHandler answers callAsCred with "as <credential>: <request>", so the exact text proves
    // both buffers crossed intact.
    ASSERT_EQ(client->callAsCred(&cred, request, out), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.getBuffer()), out.getLength()), "as delegated-credential: cmd");
    azn_buffer_desc none{0, nullptr};
    // An empty credential descriptor is refused with kInvalidArgument, and the bound session stays
    // usable for the unbind that follows.
    EXPECT_EQ(client->callAsCred(&none, request, out), kInvalidArgument);

    // Unbind reaches the handler, which logs "unbind". Later calls then fail with kNotBound until
    // the next bind.
    EXPECT_EQ(client->unbind(), 0u);
    EXPECT_TRUE(server.log.has("unbind"));
    EXPECT_EQ(call(*client, "after", reply), kNotBound);
    EXPECT_EQ(client->unbind(), 0u);  // nothing left to end
    EXPECT_EQ(client->bindToServer(), 0u);  // and a new bind connects again
}

TEST(Transport, RefusedBindLeavesTheConnectionUnbound) {
    RunningServer server;
    ASSERT_EQ(server.start(), 0u);
    Login wrong("alice", "guess");
    auto client = makeClient(clientEnv(), server.port(), wrong);
    // The handler returns kBindRefused for any password but s3cret, and the client hands that
    // status back unchanged.
    EXPECT_EQ(client->bindToServer(), kBindRefused);
    std::string reply;
    EXPECT_EQ(call(*client, "hello", reply), kNotBound);  // the server's answer
    EXPECT_FALSE(server.log.has("call"));

    // Swapping in the right login on the same client lets a later bind succeed. A null
    // authentication source is refused with kInvalidArgument.
    client->setAuthnInfo(&alice());
    EXPECT_EQ(client->bindToServer(), 0u);
    EXPECT_EQ(call(*client, "hello", reply), 0u);
    client->setAuthnInfo(nullptr);
    EXPECT_EQ(client->bindToServer(), kInvalidArgument);
}

TEST(Transport, CertificatesAreCheckedOnBothSides) {
    struct Case {
        const char* what;
        std::string serverKdb, clientKdb;
        const char* host;
        std::uint32_t status;
    } cases[] = {
        {"client certificate from another CA", pki().server, pki().rogueClient, "127.0.0.1", kHandshakeFailed},
        {"server not trusted by the client", pki().server, pki().strangerClient, "127.0.0.1", kHandshakeFailed},
        {"server certificate for another address", pki().misnamedServer, pki().client, "127.0.0.1",
         kNameMismatch},
        {"server certificate for another name", pki().misnamedServer, pki().client, "localhost", kNameMismatch},
        {"client without a key database", pki().server, pki().dir.file("absent.kdb"), "127.0.0.1",
         kStashInvalid},
        {"matching name", pki().server, pki().client, "localhost", 0},
        {"matching IPv4 address", pki().server, pki().client, "127.0.0.1", 0},
    };
    // Each case gets a fresh server built on its own key database. The bind line appears in the
    // log only when the handshake passes, since a failed handshake must never reach the handler.
    for (const Case& c : cases) {
        RunningServer server(serverConfig(c.serverKdb));
        ASSERT_EQ(server.start(), 0u) << c.what;
        auto client = makeClient(clientEnv(c.clientKdb), server.port(), alice(), c.host);
        EXPECT_EQ(client->bindToServer(), c.status) << c.what;
        EXPECT_EQ(server.log.has("bind alice@Default method 2"), c.status == 0) << c.what;
    }
}

// The peer holds the domain's CA already: each end sends its own certificate alone, which the
// other decodes and keeps for as long as the connection lives.
TEST(Transport, EachEndSendsItsCertificateWithoutTheCa) {
    oxmts::SslCtxPtr serverCtx, clientCtx;
    ASSERT_EQ(oxmts::loadTlsContext(pki().server, "", oxmts::TlsRole::Server, serverCtx), 0u);
    ASSERT_EQ(oxmts::loadTlsContext(pki().client, "", oxmts::TlsRole::Client, clientCtx), 0u);
    int fds[2];
    // A nonblocking Unix socket pair carries the two TLS ends without a listening server.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    oxmts::TlsChannel serverEnd(fds[0], serverCtx.get(), 5000), clientEnd(fds[1], clientCtx.get(), 5000);
    // The server end's accept runs on another thread, since each side's handshake waits on the
    // other's messages and both must progress at once.
    auto accepted = std::async(std::launch::async, [&] { return serverEnd.accept(); });
    ASSERT_EQ(clientEnd.connect("127.0.0.1"), 0u);
    ASSERT_EQ(accepted.get(), 0u);
    // A server's list leaves out the client's own certificate; a client's holds the server's.
    const STACK_OF(X509)* fromClient = SSL_get_peer_cert_chain(serverEnd.ssl());
    const STACK_OF(X509)* fromServer = SSL_get_peer_cert_chain(clientEnd.ssl());
    ASSERT_NE(fromServer, nullptr);
    EXPECT_EQ(fromClient ? sk_X509_num(fromClient) : 0, 0);
    EXPECT_EQ(sk_X509_num(fromServer), 1);
    // The client's certificate still reaches the server as the peer certificate. Both ends verify
    // what they received against the CA they already hold, giving X509_V_OK.
    X509* clientCert = SSL_get0_peer_certificate(serverEnd.ssl());
    ASSERT_NE(clientCert, nullptr);
    EXPECT_EQ(SSL_get_verify_result(serverEnd.ssl()), X509_V_OK);
    EXPECT_EQ(SSL_get_verify_result(clientEnd.ssl()), X509_V_OK);
}

TEST(Transport, StartNeedsUsableKeysAndAFreePort) {
    struct Case {
        const char* what;
        std::string kdb;
        std::uint32_t status;
    } cases[] = {
        {"no key database", pki().dir.file("absent.kdb"), kStashInvalid},
        {"no CA certificate", pki().noCaServer, kKeyDbIncomplete},
    };
    // Both key database faults surface from start, so RunningServer never launches run and its
    // destructor has no thread to wait for.
    for (const Case& c : cases) {
        RunningServer server(serverConfig(c.kdb));
        EXPECT_EQ(server.start(), c.status) << c.what;
    }
    // first stays running while second asks for the same port, so second's listen fails with
    // kCannotListen.
    RunningServer first;
    ASSERT_EQ(first.start(), 0u);
    MTSServerConfig config = serverConfig();
    config.port = first.port();
    RunningServer second(config);
    EXPECT_EQ(second.start(), kCannotListen);
}

TEST(Transport, HandlerFailureIsAnsweredAndTheSessionGoesOn) {
    RunningServer server;
    ASSERT_EQ(server.start(), 0u);
    auto client = makeClient(clientEnv(), server.port());
    ASSERT_EQ(client->bindToServer(), 0u);
    std::string reply;
    // A handler that throws gives the client kProtocolError for that call only; the connection and
    // binding survive for the next call.
    EXPECT_EQ(call(*client, "boom", reply), kProtocolError);
    EXPECT_EQ(call(*client, "still there", reply), 0u);
    EXPECT_EQ(reply, "echo:still there");
}

}  // namespace
