#include "runtime/mts/frame.h"
#include "runtime/mts/frame_io.h"
#include "runtime/mts/sockets.h"
#include "runtime/mts/tls_channel.h"
#include "runtime/mts/tls_context.h"
#include "runtime/svc/statuses.h"
#include "unit/mts/transport_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace transport_test;

// A TCP socket on a loopback port; listening (but never accepting) when asked.
class PlainSocket {
public:
    explicit PlainSocket(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        port_ = ntohs(addr.sin_port);
        if (listening) {
            EXPECT_EQ(::listen(fd_, 4), 0);
        }
    }
    ~PlainSocket() { ::close(fd_); }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST(TransportFailures, UnreachableOrSilentServerGivesAStatus) {
    PlainSocket silent(true);   // the kernel completes TCP connections; nobody ever answers
    PlainSocket closed(false);  // bound but not listening: connections are refused
    struct Case {
        const char* what;
        std::uint16_t port;
        std::uint32_t status;
    } cases[] = {
        {"silent server", silent.port(), oxstatus::kTimedOut},
        {"nothing listening", closed.port(), oxstatus::kCannotConnect},
    };
    for (const Case& c : cases) {
        auto client = makeClient(clientEnv(pki().client, 1), c.port);
        auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(client->bindToServer(), c.status) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s) << c.what;  // a guard against hanging only
    }
}

TEST(TransportFailures, StopEndsRunAndLaterCallsGetAStatus) {
    auto server = std::make_unique<RunningServer>();
    ASSERT_EQ(server->start(), 0u);
    auto client = makeClient(clientEnv(), server->port());
    ASSERT_EQ(client->bindToServer(), 0u);
    std::string reply;
    ASSERT_EQ(call(*client, "one", reply), 0u);

    // run() returns although a bound connection is open; the session is unbound on the way out.
    // The client finds its connection closed and cannot make its session again.
    ASSERT_TRUE(server->stop());
    EXPECT_TRUE(server->log.has("unbind"));
    EXPECT_EQ(call(*client, "two", reply), oxstatus::kCannotConnect);
    EXPECT_EQ(call(*client, "three", reply), oxstatus::kCannotConnect);
    EXPECT_EQ(client->bindToServer(), oxstatus::kCannotConnect);  // the listener is gone too
    server.reset();
    EXPECT_EQ(client->bindToServer(), oxstatus::kCannotConnect);

    // stop() before run(): run() returns at once.
    MTSServer idle(serverConfig(), [](const MTSPeerInfo&) { return std::unique_ptr<MTSSessionHandler>(); });
    ASSERT_EQ(idle.start(), 0u);
    idle.stop();
    idle.run();
}

TEST(TransportFailures, OversizedFramesAreRefused) {
    MTSServerConfig config = serverConfig();
    config.maxMessageSize = 8192;
    RunningServer server(config);
    ASSERT_EQ(server.start(), 0u);
    auto client = makeClient(clientEnv(pki().client, 2, "[transport]\nmax-message-size = 4096\n"), server.port());
    ASSERT_EQ(client->bindToServer(), 0u);
    std::string reply;

    // Over the client's own limit: refused before sending; the connection stays usable.
    EXPECT_EQ(call(*client, std::string(5000, 'q'), reply), oxstatus::kFrameTooLarge);
    EXPECT_EQ(call(*client, "small", reply), 0u);
    // A reply over the client's limit: refused from its header; the connection is closed, and the
    // next call makes the session again.
    EXPECT_EQ(call(*client, "size:6000", reply), oxstatus::kFrameTooLarge);
    EXPECT_EQ(call(*client, "small", reply), 0u);
    // A reply over the server's own limit is not sent.
    ASSERT_EQ(client->bindToServer(), 0u);
    EXPECT_EQ(call(*client, "size:9000", reply), oxstatus::kFrameTooLarge);
    EXPECT_EQ(call(*client, "small", reply), 0u);

    // A request over the server's limit, many TLS records long: the server answers from the
    // header and closes, and the answer still reaches the client that is busy sending the rest.
    auto bigSender = makeClient(clientEnv(), server.port());
    ASSERT_EQ(bigSender->bindToServer(), 0u);
    EXPECT_EQ(call(*bigSender, std::string(200000, 'q'), reply), oxstatus::kFrameTooLarge);
    std::this_thread::sleep_for(100ms);  // the server's close arrives
    EXPECT_EQ(call(*bigSender, "small", reply), 0u);  // on a new connection
}

// A frame that announces more than the server allows is answered from its header alone: the
// server neither waits for nor reads the body, and closes the connection.
TEST(TransportFailures, AnnouncedLengthOverTheLimitIsRefusedBeforeTheBody) {
    MTSServerConfig config = serverConfig();
    config.maxMessageSize = 8192;
    RunningServer server(config);
    ASSERT_EQ(server.start(), 0u);

    oxmts::SslCtxPtr ctx;
    ASSERT_EQ(oxmts::loadTlsContext(pki().client, "", oxmts::TlsRole::Client, ctx), 0u);
    int fd = -1;
    ASSERT_EQ(oxmts::connectTcp("127.0.0.1", server.port(), 2000, fd), 0u);
    oxmts::TlsChannel channel(fd, ctx.get(), 2000);
    ASSERT_EQ(channel.connect("127.0.0.1"), 0u);
    const std::uint8_t header[] = {0x00, 0x00, 0x00, 0x40, static_cast<std::uint8_t>(oxmts::FrameType::Bind)};  // 1 GiB
    ASSERT_EQ(channel.write(header, sizeof header), 0u);

    oxmts::Frame answer;
    ASSERT_EQ(oxmts::readFrame(channel, 1024, answer), 0u);
    EXPECT_EQ(answer.type, static_cast<std::uint8_t>(oxmts::FrameType::BindReply));
    oxmts::StatusReply status;
    ASSERT_EQ(oxmts::decodeStatus(oxmts::FrameType::BindReply, answer.body, status), 0u);
    EXPECT_EQ(status.status, oxstatus::kFrameTooLarge);
    EXPECT_EQ(oxmts::readFrame(channel, 1024, answer), oxstatus::kClosed);
    EXPECT_FALSE(server.log.has("bind alice@Default method 2"));
}

// Resident memory of this process (server and clients run in it), in bytes.
std::size_t residentBytes() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Memory follows the bytes that arrive, not the length a frame announces: a hundred connections
// that announced the largest frame and sent nothing more cost the server little.
TEST(TransportFailures, AnnouncedButUnsentFramesCostNoMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator has its own footprint: resident memory says nothing here";
#endif
    MTSServerConfig config = serverConfig();
    config.maxMessageSize = 64u << 20;
    RunningServer server(config);
    ASSERT_EQ(server.start(), 0u);
    oxmts::SslCtxPtr ctx;
    ASSERT_EQ(oxmts::loadTlsContext(pki().client, "", oxmts::TlsRole::Client, ctx), 0u);

    const std::size_t before = residentBytes();
    std::vector<std::unique_ptr<oxmts::TlsChannel>> channels;
    const std::uint32_t announced = (64u << 20) - 16;
    const std::uint8_t header[] = {static_cast<std::uint8_t>(announced), static_cast<std::uint8_t>(announced >> 8),
                                   static_cast<std::uint8_t>(announced >> 16),
                                   static_cast<std::uint8_t>(announced >> 24),
                                   static_cast<std::uint8_t>(oxmts::FrameType::Call)};
    for (int i = 0; i < 100; ++i) {
        int fd = -1;
        ASSERT_EQ(oxmts::connectTcp("127.0.0.1", server.port(), 2000, fd), 0u);
        auto& channel = channels.emplace_back(std::make_unique<oxmts::TlsChannel>(fd, ctx.get(), 2000));
        ASSERT_EQ(channel->connect("127.0.0.1"), 0u);
        ASSERT_EQ(channel->write(header, sizeof header), 0u);
    }
    std::this_thread::sleep_for(300ms);  // the server is reading every body by now
    const std::size_t grown = residentBytes() - std::min(before, residentBytes());
    EXPECT_LT(grown, std::size_t{16} << 20) << grown;  // not 100 x 64 MiB
}

TEST(TransportFailures, IdleConnectionsAreClosed) {
    MTSServerConfig config = serverConfig();
    config.readTimeoutSec = 1;
    config.bindTimeoutSec = 1;
    RunningServer server(config);
    ASSERT_EQ(server.start(), 0u);
    auto bound = makeClient(clientEnv(), server.port());
    ASSERT_EQ(bound->bindToServer(), 0u);
    Login wrong("alice", "guess");
    auto refused = makeClient(clientEnv(), server.port(), wrong);
    ASSERT_EQ(refused->bindToServer(), kBindRefused);  // connected, not bound
    std::this_thread::sleep_for(2300ms);  // past the read time-out and the bind deadline

    // The session is made again (connection and bind) before the call, which goes out once.
    std::string reply;
    const std::vector<std::string> before = server.log.events();
    const auto callsBefore = std::count(before.begin(), before.end(), "call");
    const auto bindsBefore = std::count(before.begin(), before.end(), "bind alice@Default method 2");
    EXPECT_EQ(call(*bound, "late", reply), 0u);
    EXPECT_EQ(reply, "echo:late");
    EXPECT_TRUE(server.log.has("unbind"));
    const std::vector<std::string> events = server.log.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "call"), callsBefore + 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "bind alice@Default method 2"), bindsBefore + 1);
    EXPECT_EQ(call(*bound, "again", reply), 0u);
    // A bind on a connection the server has since closed goes out again on a new one.
    refused->setAuthnInfo(&alice());
    EXPECT_EQ(refused->bindToServer(), 0u);
}

// A command that went out on a connection that then closed without an answer is not sent again:
// the caller is told that its outcome is not known. The server here binds, reads one call and
// hangs up.
TEST(TransportFailures, ACommandLostAfterSendingIsNotSentAgain) {
    oxmts::SslCtxPtr serverCtx;
    ASSERT_EQ(oxmts::loadTlsContext(pki().server, "", oxmts::TlsRole::Server, serverCtx), 0u);
    int listener = -1;
    std::uint16_t port = 0;
    ASSERT_EQ(oxmts::listenTcp("127.0.0.1", 0, listener, port), 0u);
    std::atomic<int> calls{0};
    std::thread hangUp([&] {
        for (int connection = 0; connection < 2; ++connection) {
            pollfd p{listener, POLLIN, 0};
            if (oxmts::pollUntil(&p, 1, std::chrono::steady_clock::now() + 3s) <= 0) return;
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            oxmts::TlsChannel channel(fd, serverCtx.get(), 2000);
            if (channel.accept() != 0) return;
            oxmts::Frame frame;
            while (oxmts::readFrame(channel, 1u << 20, frame) == 0) {
                if (frame.type == static_cast<std::uint8_t>(oxmts::FrameType::Bind)) {
                    oxmts::writeFrame(channel, oxmts::encodeStatus(oxmts::FrameType::BindReply, 0), 1u << 20);
                    continue;
                }
                ++calls;
                break;  // no answer: the connection closes
            }
        }
    });
    auto client = makeClient(clientEnv(), port);
    ASSERT_EQ(client->bindToServer(), 0u);
    std::string reply;
    EXPECT_EQ(call(*client, "transfer", reply), oxstatus::kOutcomeUnknown);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(calls.load(), 1);
    ::shutdown(listener, SHUT_RDWR);
    hangUp.join();
    ::close(listener);
}

// A raw TCP connection to the server, closed with the test.
struct Raw {
    explicit Raw(std::uint16_t port) { EXPECT_EQ(oxmts::connectTcp("127.0.0.1", port, 2000, fd), 0u); }
    ~Raw() {
        if (fd >= 0) ::close(fd);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    void send(const std::string& bytes) const {
        EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // True when the server has closed the connection (end of stream or reset) within ms.
    bool closedWithin(int ms) const {
        pollfd p{fd, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (oxmts::pollUntil(&p, 1, deadline) > 0) {
            char sink[256];
            const ssize_t got = ::recv(fd, sink, sizeof sink, 0);
            if (got <= 0 && !(got < 0 && errno == EAGAIN)) return true;
        }
        return false;
    }
    int fd = -1;
};

// Idle and half-open connections hold no worker: with one worker, a thousand idle TCP
// connections, a hundred stalled handshakes and an idle bound session, a new client still binds
// and calls at once.
TEST(TransportFailures, IdleAndHalfOpenConnectionsHoldNoWorker) {
    MTSServerConfig config = serverConfig();
    config.workerThreads = 1;
    RunningServer server(config);
    ASSERT_EQ(server.start(), 0u);  // raises this process's open-file limit as far as it may
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur < 2400)
        GTEST_SKIP() << "both ends of 1,100 connections need 2,400 open files; the limit here is " << files.rlim_cur;
    auto idle = makeClient(clientEnv(), server.port());
    ASSERT_EQ(idle->bindToServer(), 0u);
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 1000; ++i) held.push_back(std::make_unique<Raw>(server.port()));
    for (int i = 0; i < 100; ++i) {
        held.push_back(std::make_unique<Raw>(server.port()));
        held.back()->send(std::string("\x16\x03\x01\x02\x00", 5));  // a ClientHello record that never comes
    }

    const auto start = std::chrono::steady_clock::now();
    auto late = makeClient(clientEnv(), server.port());
    ASSERT_EQ(late->bindToServer(), 0u);
    std::string reply;
    EXPECT_EQ(call(*late, "hello", reply), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(call(*idle, "still", reply), 0u);
}

// Clients that always have their next commands queued: the server answers thousands in a row on
// one connection without its stack growing with them (it used to, until it crashed), and serves
// such connections in turns, so that a new client still connects, binds and calls at once.
TEST(TransportFailures, ClientsThatNeverPauseDoNotKeepTheThreads) {
    MTSServerConfig config = serverConfig();
    config.workerThreads = 1;  // 8 threads
    RunningServer server(config);
    ASSERT_EQ(server.start(), 0u);
    oxmts::SslCtxPtr ctx;
    ASSERT_EQ(oxmts::loadTlsContext(pki().client, "", oxmts::TlsRole::Client, ctx), 0u);

    // Each sends its commands (answered "not bound") in batches, the next batch always out before
    // the answers to the last are read.
    constexpr int kGreedy = 8, kBatch = 1024;
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    std::vector<std::thread> greedy;
    for (int g = 0; g < kGreedy; ++g)
        greedy.emplace_back([&] {
            int fd = -1;
            if (oxmts::connectTcp("127.0.0.1", server.port(), 2000, fd) != 0) return;
            oxmts::TlsChannel tls(fd, ctx.get(), 5000);
            if (tls.connect("127.0.0.1") != 0) return;
            const std::string request = "x";
            std::vector<std::uint8_t> batch;
            for (int i = 0; i < kBatch; ++i) {
                const std::vector<std::uint8_t> frame = oxmts::encodeCall(
                    MTSBufferID(517, 1536, 0), reinterpret_cast<const std::uint8_t*>(request.data()), request.size());
                batch.insert(batch.end(), frame.begin(), frame.end());
            }
            if (tls.write(batch.data(), batch.size()) != 0) return;
            ++running;
            oxmts::Frame answer;
            while (!stop) {
                if (tls.write(batch.data(), batch.size()) != 0) return;
                for (int i = 0; i < kBatch; ++i)
                    if (oxmts::readFrame(tls, 1 << 20, answer) != 0) return;
            }
        });
    while (running < kGreedy) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(200ms);

    const auto start = std::chrono::steady_clock::now();
    auto late = makeClient(clientEnv(), server.port());
    EXPECT_EQ(late->bindToServer(), 0u);
    std::string reply;
    EXPECT_EQ(call(*late, "hello", reply), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    stop = true;
    for (auto& t : greedy) t.join();
}

// Deadlines count from the start of a phase and do not restart with each byte: a handshake that
// drips a byte at a time, and a connection that never binds, are cut at their deadlines. More
// connections from one address than allowed are closed at once.
TEST(TransportFailures, DeadlinesAndLimitsCutWhatDoesNotProgress) {
    MTSServerConfig config = serverConfig();
    config.handshakeTimeoutSec = 1;
    config.bindTimeoutSec = 1;
    config.maxConnectionsPerAddress = 3;
    RunningServer server(config);
    ASSERT_EQ(server.start(), 0u);

    Raw drip(server.port());
    drip.send(std::string("\x16\x03\x01\x02\x00", 5));
    const auto start = std::chrono::steady_clock::now();
    bool cut = false;
    for (int i = 0; i < 15 && !cut; ++i) {  // a byte every 200 ms for up to 3 s
        drip.send("x");
        cut = drip.closedWithin(200);
    }
    EXPECT_TRUE(cut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);

    oxmts::SslCtxPtr ctx;
    ASSERT_EQ(oxmts::loadTlsContext(pki().client, "", oxmts::TlsRole::Client, ctx), 0u);
    int fd = -1;
    ASSERT_EQ(oxmts::connectTcp("127.0.0.1", server.port(), 2000, fd), 0u);
    oxmts::TlsChannel unbound(fd, ctx.get(), 4000);
    ASSERT_EQ(unbound.connect("127.0.0.1"), 0u);
    oxmts::Frame frame;
    EXPECT_EQ(oxmts::readFrame(unbound, 1024, frame), oxstatus::kClosed);  // after handshake + bind deadlines

    Raw a(server.port()), b(server.port()), c(server.port()), d(server.port());
    EXPECT_TRUE(d.closedWithin(1000));
    EXPECT_FALSE(a.closedWithin(100));
}

}  // namespace
