#include "runtime/mts/server.h"

#include "runtime/mts/server_session.h"
#include "runtime/mts/sockets.h"
#include "runtime/mts/tls_channel.h"
#include "runtime/mts/tls_context.h"
#include "runtime/mts/trace_sub.h"
#include "runtime/svc/core_gate.h"
#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"

#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

using namespace oxmts;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxWorkers = 1024;
// Worker threads per place at the core gate: a handler that waits for a disk sync (or a commit
// shared with others) gives its place to another, so that writes of many clients can be under
// way, and share a sync, while no more handlers than places compute at once.
constexpr int kThreadsPerPlace = 8;
// How long a refused client is given to read why before its connection is closed.
constexpr auto kLinger = std::chrono::milliseconds(1000);
// Deadlines (and a stop) are looked at this often.
constexpr int kTickMs = 100;
// A body's buffer grows with what arrived: first by a TLS record's worth, at most by a chunk.
constexpr std::size_t kFirstAhead = 16 * 1024, kChunk = 256 * 1024;
// Buffers up to this size stay with a connection between commands; larger ones are freed.
constexpr std::size_t kKeptBuffer = 64 * 1024;
// Commands a thread answers on one connection before it lets the others that are ready go first:
// a client that always has its next command queued must not keep a thread to itself.
constexpr unsigned kAnswersPerTurn = 128;
// After this many connections have closed, freed memory is returned to the system.
constexpr std::size_t kTrimAfterClosed = 256;
// epoll keys that are not connections.
constexpr std::uint64_t kListenKey = 0, kStopKey = 1, kTickKey = 2, kQuitKey = 3, kFirstConnection = 16;

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::chrono::seconds seconds(int value, int fallback) { return std::chrono::seconds(value > 0 ? value : fallback); }

// The address part of "192.0.2.7:53122" or "[2001:db8::1]:53122": what per-address limits count.
std::string hostOf(const std::string& peer) {
    if (!peer.empty() && peer.front() == '[') return peer.substr(1, peer.find(']') - 1);
    return peer.substr(0, peer.rfind(':'));
}

struct Connection {
    enum class State { Handshake, Header, Body, Writing, Lingering };

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (!tls && fd >= 0) ::close(fd);  // otherwise the channel closes it
    }

    std::uint64_t key = 0;
    int fd = -1;
    // Made when the client's first bytes arrive: a connection that never starts its handshake
    // costs no TLS state.
    std::unique_ptr<TlsChannel> tls;
    std::string host;
    MTSPeerInfo peer;
    State state = State::Handshake;
    Clock::time_point deadline;  // of the current state
    Clock::time_point bindBy;    // while no bind has succeeded
    std::array<std::uint8_t, kFrameHeaderSize> header{};
    std::size_t headerGot = 0;
    std::uint32_t bodyLength = 0;
    Frame frame;
    std::size_t bodyGot = 0;
    FrameSession::Answer answer;
    std::size_t sent = 0;
    std::unique_ptr<FrameSession> session;  // from the handshake on
    bool wasBound = false;
    bool busy = false;  // a thread holds it (under the server's mutex)
    unsigned answeredThisTurn = 0;  // since a thread took it from epoll
};

}  // namespace

struct MTSServer::Impl {
    MTSServerConfig config;
    MTSSessionFactory factory;
    SslCtxPtr ctx;
    int listenFd = -1;
    std::uint16_t port = 0;
    // stop() writes a byte that is never read: the pipe stays readable.
    int stopPipe[2] = {-1, -1};
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> held{0};

    int epollFd = -1;
    int tickFd = -1;  // timerfd: deadlines and stopping are looked at on each tick
    int quitFd = -1;  // eventfd, watched level-triggered: once written, every thread leaves
    std::unique_ptr<oxsvc::CoreGate> gate;  // places for handlers that compute

    // ---- Shared by the threads, under mutex ---------------------------------------------------
    // A connection is held by at most one thread (busy): the one that took its event. Its socket
    // is armed one-shot, and only while it is not busy, so no two threads ever work on it.
    std::mutex mutex;
    std::uint64_t nextKey = kFirstConnection;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::unordered_map<std::string, int> perHost;
    std::unordered_map<std::string, Clock::time_point> refusalLogged;
    std::size_t closedSinceTrim = 0;
    bool draining = false;

    // What the thread holding a connection does with it next.
    struct Next {
        bool close = false;
        std::uint32_t events = 0;  // to wait for, when not closing
    };

    void serve();
    void accept();
    Next advance(Connection& c);
    void answer(Connection& c);
    void release(Connection& c, Next next);
    std::unique_ptr<Connection> take(Connection& c);
    void arm(int fd, std::uint64_t key, std::uint32_t events);
    void linger(Connection& c);
    void tick();
    void waitingForFrame(Connection& c);
    bool admit(const std::string& host);
    void closeIdle(std::vector<std::unique_ptr<Connection>>& gone);
};

// ---- Accepting ---------------------------------------------------------------------------------

// Under mutex.
bool MTSServer::Impl::admit(const std::string& host) {
    const char* limit = nullptr;
    if (connections.size() >= static_cast<std::size_t>(std::max(config.maxConnections, 1)))
        limit = "connections";
    else if (perHost[host] >= std::max(config.maxConnectionsPerAddress, 1))
        limit = "connections per address";
    if (!limit) return true;
    // Logged once a minute per address, not once per connection: a flood must not flood the log.
    const Clock::time_point now = Clock::now();
    auto [it, first] = refusalLogged.try_emplace(host, now);
    if (first || now - it->second >= std::chrono::minutes(1)) {
        it->second = now;
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: refused connections from %s: too many %s",
                 host.c_str(), limit);
    }
    if (perHost[host] == 0) perHost.erase(host);
    return false;
}

void MTSServer::Impl::accept() {
    for (;;) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: accept failed (errno %d)", errno);
            return;  // EAGAIN: none left; otherwise the next readiness tries again
        }
        // Answers go out as soon as they are written, not held back for acknowledgements.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->peer.address = peerAddress(fd);
        c->host = hostOf(c->peer.address);
        const Clock::time_point now = Clock::now();
        c->deadline = now + seconds(config.handshakeTimeoutSec, 5);
        c->bindBy = now + seconds(config.handshakeTimeoutSec, 5) + seconds(config.bindTimeoutSec, 30);
        std::lock_guard lock(mutex);
        if (draining || !admit(c->host)) {
            ::close(fd);
            continue;
        }
        c->fd = fd;
        c->key = nextKey++;
        // In the table before it is watched: its first event finds it.
        Connection& added = *connections.emplace(c->key, std::move(c)).first->second;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLONESHOT;
        ev.data.u64 = added.key;
        if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
            connections.erase(added.key);  // closes the socket
            continue;
        }
        ++perHost[added.host];
        held.store(connections.size(), std::memory_order_relaxed);
    }
}

// ---- One connection's progress, by the thread that holds it -------------------------------------

void MTSServer::Impl::arm(int fd, std::uint64_t key, std::uint32_t events) {
    epoll_event ev{};
    ev.events = events | EPOLLONESHOT;
    ev.data.u64 = key;
    ::epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &ev);
}

// Under mutex: the connection leaves the table (its owner destroys it, outside the lock: the
// session unbinds and the socket closes as it goes).
std::unique_ptr<Connection> MTSServer::Impl::take(Connection& c) {
    auto it = connections.find(c.key);
    std::unique_ptr<Connection> gone = std::move(it->second);
    connections.erase(it);
    if (--perHost[gone->host] <= 0) perHost.erase(gone->host);
    held.store(connections.size(), std::memory_order_relaxed);
    ++closedSinceTrim;
    return gone;
}

// The holder lets the connection go: back to epoll, or out of the table.
void MTSServer::Impl::release(Connection& c, Next next) {
    std::unique_ptr<Connection> gone;
    {
        std::lock_guard lock(mutex);
        c.busy = false;
        // Stopping: a connection that waits for its next command ends now.
        if (!next.close && draining && (c.state == Connection::State::Header && c.headerGot == 0))
            next.close = true;
        if (next.close)
            gone = take(c);
        else
            arm(c.fd, c.key, next.events);  // under the lock: a tick may take it once it is not busy
        if (draining && connections.empty()) {
            const std::uint64_t one = 1;
            ssize_t n = ::write(quitFd, &one, sizeof one);
            (void)n;
        }
    }
}

void MTSServer::Impl::linger(Connection& c) {
    // Closing at once would make the kernel answer the peer's next bytes with a reset, which can
    // destroy the answer or alert just sent before the peer has read it.
    c.tls->beginClose();
    c.state = Connection::State::Lingering;
    c.deadline = Clock::now() + kLinger;
}

void MTSServer::Impl::waitingForFrame(Connection& c) {
    c.state = Connection::State::Header;
    c.headerGot = 0;
    c.bodyGot = 0;
    c.sent = 0;
    if (c.frame.body.capacity() > kKeptBuffer) std::vector<std::uint8_t>().swap(c.frame.body);
    if (c.answer.frame.capacity() > kKeptBuffer) std::vector<std::uint8_t>().swap(c.answer.frame);
    c.deadline = c.session && c.session->bound() ? Clock::now() + seconds(config.readTimeoutSec, 300) : c.bindBy;
}

// The thread that read the command runs it and then writes the answer (the state it leaves the
// connection in): no hand-off between threads on the way of a command.
void MTSServer::Impl::answer(Connection& c) {
    {
        oxsvc::CoreGate::Passage computing(*gate);
        c.answer = c.session->answer(c.frame);
    }
    // A session that has just unbound must bind again within the bind deadline.
    const bool bound = c.session->bound();
    if (c.wasBound && !bound) c.bindBy = Clock::now() + seconds(config.bindTimeoutSec, 30);
    c.wasBound = bound;
    c.state = Connection::State::Writing;
    c.sent = 0;
    c.deadline = Clock::now() + seconds(config.frameTimeoutSec, 30);
    if (stopping.load(std::memory_order_acquire)) c.answer.close = true;  // answered, then closed
}

MTSServer::Impl::Next MTSServer::Impl::advance(Connection& c) {
    using State = Connection::State;
    for (;;) {
        std::uint32_t status = 0;
        TlsChannel::Step step = TlsChannel::Step::Done;
        switch (c.state) {
        case State::Handshake: {
            if (!c.tls) {
                c.tls = std::make_unique<TlsChannel>(c.fd, ctx.get(), 0);
                c.tls->useForEvents();
            }
            step = c.tls->acceptStep(status);
            if (step != TlsChannel::Step::Done) break;
            c.peer.certSubject = certificateSubject(c.tls->ssl());
            c.peer.certFingerprint = certificateFingerprint(c.tls->ssl());
            RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 9, "transport: %s connected as %s", c.peer.address.c_str(),
                     c.peer.certSubject.c_str());
            std::unique_ptr<MTSSessionHandler> handler;
            try {
                handler = factory(c.peer);
            } catch (const std::exception& e) {
                RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: session factory for %s threw: %s",
                         c.peer.address.c_str(), e.what());
            } catch (...) {
                RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: session factory for %s threw",
                         c.peer.address.c_str());
            }
            if (!handler) return {true};
            c.session = std::make_unique<FrameSession>(config, c.peer, std::move(handler));
            waitingForFrame(c);
            continue;
        }
        case State::Header: {
            std::size_t got = 0;
            step = c.tls->readSome(c.header.data() + c.headerGot, c.header.size() - c.headerGot, got, status);
            if (step != TlsChannel::Step::Done) break;
            if (c.headerGot == 0) c.deadline = Clock::now() + seconds(config.frameTimeoutSec, 30);  // no restarts
            c.headerGot += got;
            if (c.headerGot < c.header.size()) continue;
            c.bodyLength = static_cast<std::uint32_t>(c.header[0]) | static_cast<std::uint32_t>(c.header[1]) << 8 |
                           static_cast<std::uint32_t>(c.header[2]) << 16 |
                           static_cast<std::uint32_t>(c.header[3]) << 24;
            c.frame.type = c.header[4];
            c.frame.body.clear();
            if (c.bodyLength > config.maxMessageSize) {
                RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: %s sent a frame over the limit",
                         c.peer.address.c_str());
                c.answer = FrameSession::refusal(c.frame.type, oxstatus::kFrameTooLarge);
                c.state = State::Writing;
                c.deadline = Clock::now() + seconds(config.frameTimeoutSec, 30);
                continue;
            }
            // Address space for the whole body; memory is touched only as bytes arrive.
            c.frame.body.reserve(c.bodyLength);
            c.state = State::Body;
            continue;
        }
        case State::Body: {
            if (c.bodyGot == c.bodyLength) {
                answer(c);  // and on to writing it, in this loop: a run of commands never deepens the stack
                continue;
            }
            // The buffer runs ahead of what arrived by one TLS record at first, then by as much as
            // arrived (up to a chunk), and never past the body.
            const std::size_t ahead = std::max(kFirstAhead, std::min(c.bodyGot, kChunk));
            const std::size_t want = std::min<std::size_t>(c.bodyLength - c.bodyGot, ahead);
            if (c.frame.body.size() < c.bodyGot + want) c.frame.body.resize(c.bodyGot + want);
            std::size_t got = 0;
            step = c.tls->readSome(c.frame.body.data() + c.bodyGot, c.frame.body.size() - c.bodyGot, got, status);
            if (step != TlsChannel::Step::Done) break;
            c.bodyGot += got;
            continue;
        }
        case State::Writing: {
            const std::vector<std::uint8_t>& out = c.answer.frame;
            if (c.sent == out.size()) {
                if (c.answer.close) {
                    linger(c);
                    continue;
                }
                waitingForFrame(c);
                // Its turn is over: back into epoll behind the others that are ready (writable
                // at once, so it is not left waiting for bytes already read into the channel).
                if (++c.answeredThisTurn >= kAnswersPerTurn) return {false, EPOLLIN | EPOLLOUT};
                // Read on at once: a client that sent its next command while this one was
                // answered is served by this thread, without a wake-up through epoll of another
                // (which costs more than a read that finds nothing).
                continue;
            }
            std::size_t written = 0;
            step = c.tls->writeSome(out.data() + c.sent, out.size() - c.sent, written, status);
            if (step != TlsChannel::Step::Done) break;
            c.sent += written;
            continue;
        }
        case State::Lingering: {
            char sink[4096];
            const ssize_t got = ::recv(c.fd, sink, sizeof sink, 0);
            if (got > 0) continue;
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EAGAIN) return {false, EPOLLIN};
            return {true};  // the peer closed (or reset): done
        }
        }
        // The step could not go on: wait for the socket, or end the connection.
        if (step == TlsChannel::Step::WantRead) {
            // Waiting for a command: an idle connection keeps no record buffers.
            if (c.state == State::Header && c.headerGot == 0) c.tls->releaseBuffers();
            return {false, EPOLLIN};
        }
        if (step == TlsChannel::Step::WantWrite) return {false, EPOLLOUT};
        if (c.state == State::Handshake) {
            RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 4, "transport: TLS with %s failed (0x%x): %s",
                     c.peer.address.c_str(), status, c.tls->lastError().c_str());
            // In TLS 1.3 the client finishes its handshake before this end refuses its
            // certificate, and is already sending its bind: let it read the alert.
            if (status == oxstatus::kHandshakeFailed) {
                linger(c);
                continue;
            }
        } else {
            RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 9, "transport: %s ends (0x%x) %s", c.peer.address.c_str(),
                     status, c.tls->lastError().c_str());
        }
        return {true};
    }
}

// ---- Deadlines and stopping ----------------------------------------------------------------------

// Under mutex: every connection no thread holds that is past its deadline, or, when stopping,
// that waits for a command, leaves the table.
void MTSServer::Impl::closeIdle(std::vector<std::unique_ptr<Connection>>& gone) {
    const Clock::time_point now = Clock::now();
    std::vector<Connection*> leaving;
    for (auto& [key, c] : connections) {
        if (c->busy) continue;
        const bool late = now >= c->deadline;
        if (late)
            RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 9, "transport: %s missed its deadline (state %d)",
                     c->peer.address.c_str(), static_cast<int>(c->state));
        if (late || (draining && c->state != Connection::State::Writing)) leaving.push_back(c.get());
    }
    for (Connection* c : leaving) gone.push_back(take(*c));
}

void MTSServer::Impl::tick() {
    std::uint64_t expirations = 0;
    ssize_t n = ::read(tickFd, &expirations, sizeof expirations);
    (void)n;
    std::vector<std::unique_ptr<Connection>> gone;  // destroyed after the lock is let go
    bool trim = false;
    {
        std::lock_guard lock(mutex);
        if (stopping.load(std::memory_order_acquire) && !draining) {
            // Stopping: no new connections; each one ends once its current request is answered.
            draining = true;
            if (listenFd >= 0) {
                ::epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
                closeFd(listenFd);
            }
        }
        closeIdle(gone);
        // Many connections gone: give their memory back rather than keep the peak resident.
        if (closedSinceTrim >= kTrimAfterClosed) {
            closedSinceTrim = 0;
            trim = true;
        }
        if (draining && connections.empty()) {
            const std::uint64_t one = 1;
            n = ::write(quitFd, &one, sizeof one);
        }
        arm(tickFd, kTickKey, EPOLLIN);
    }
    gone.clear();
    if (trim) ::malloc_trim(0);
}

// ---- The threads -------------------------------------------------------------------------------

// Every thread waits for an event, takes what it names, and moves it on as far as it goes. One
// event at a time: a handler may wait on purpose (a replica waiting for the next policy
// generation), and an event taken with it would wait behind it; the others go to other threads.
void MTSServer::Impl::serve() {
    std::array<epoll_event, 1> events;
    for (;;) {
        const int n = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), -1);
        if (n < 0 && errno != EINTR) return;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t key = events[static_cast<std::size_t>(i)].data.u64;
            if (key == kQuitKey) return;
            if (key == kListenKey) {
                accept();
                std::lock_guard lock(mutex);
                if (listenFd >= 0) arm(listenFd, kListenKey, EPOLLIN);
                continue;
            }
            if (key == kTickKey || key == kStopKey) {
                if (key == kStopKey) ::epoll_ctl(epollFd, EPOLL_CTL_DEL, stopPipe[0], nullptr);  // it stays readable
                tick();
                continue;
            }
            Connection* c = nullptr;
            {
                std::lock_guard lock(mutex);
                auto it = connections.find(key);
                if (it == connections.end() || it->second->busy) continue;  // gone, or a tick holds it
                c = it->second.get();
                c->busy = true;
                c->answeredThisTurn = 0;
            }
            release(*c, advance(*c));
        }
    }
}

// ---- The public face ---------------------------------------------------------------------------

MTSServer::MTSServer(MTSServerConfig config, MTSSessionFactory factory) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->factory = std::move(factory);
    if (::pipe2(impl_->stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) impl_->stopPipe[0] = impl_->stopPipe[1] = -1;
}

MTSServer::~MTSServer() {
    stop();
    closeFd(impl_->listenFd);
    closeFd(impl_->stopPipe[0]);
    closeFd(impl_->stopPipe[1]);
}

std::uint32_t MTSServer::start() {
    Impl& d = *impl_;
    if (d.listenFd >= 0) return 0;
    if (d.stopPipe[0] < 0 || !d.factory) return oxstatus::kCannotListen;
    if (std::uint32_t status = loadTlsContext(d.config.keyringFile, d.config.keyringStashFile, TlsRole::Server, d.ctx)) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: key database %s cannot be used (0x%x)",
                 d.config.keyringFile.c_str(), status);
        return status;
    }
    // Every connection is a descriptor: take what the system allows this process.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (std::uint32_t status = listenTcp(d.config.bindAddress, d.config.port, d.listenFd, d.port)) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: cannot listen on %s:%u",
                 d.config.bindAddress.c_str(), static_cast<unsigned>(d.config.port));
        return status;
    }
    RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 4, "transport: listening on %s:%u", d.config.bindAddress.c_str(),
             static_cast<unsigned>(d.port));
    return 0;
}

std::uint16_t MTSServer::port() const { return impl_->port; }

std::size_t MTSServer::connections() const { return impl_->held.load(std::memory_order_relaxed); }

void MTSServer::run() {
    Impl& d = *impl_;
    if (d.listenFd < 0) return;
    d.epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    d.tickFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    d.quitFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    auto add = [&](int fd, std::uint64_t key, std::uint32_t events) {
        epoll_event ev{};
        ev.events = events;
        ev.data.u64 = key;
        return ::epoll_ctl(d.epollFd, EPOLL_CTL_ADD, fd, &ev) == 0;
    };
    const itimerspec every{{0, kTickMs * 1000000L}, {0, kTickMs * 1000000L}};
    // The quit event stays readable and is watched level-triggered: it wakes every thread.
    if (d.epollFd < 0 || d.tickFd < 0 || d.quitFd < 0 || ::timerfd_settime(d.tickFd, 0, &every, nullptr) != 0 ||
        !add(d.listenFd, kListenKey, EPOLLIN | EPOLLONESHOT) || !add(d.stopPipe[0], kStopKey, EPOLLIN | EPOLLONESHOT) ||
        !add(d.tickFd, kTickKey, EPOLLIN | EPOLLONESHOT) || !add(d.quitFd, kQuitKey, EPOLLIN)) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: cannot watch the sockets (errno %d)", errno);
        closeFd(d.epollFd);
        closeFd(d.tickFd);
        closeFd(d.quitFd);
        closeFd(d.listenFd);
        return;
    }
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const int places = std::clamp(d.config.workerThreads > 0 ? d.config.workerThreads : static_cast<int>(cores), 1,
                                  kMaxWorkers);
    d.gate = std::make_unique<oxsvc::CoreGate>(places);
    // This thread serves too.
    const int count = std::min(places * kThreadsPerPlace, kMaxWorkers) - 1;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    try {
        for (int i = 0; i < count; ++i) threads.emplace_back([&d] { d.serve(); });
    } catch (const std::system_error& e) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: only %zu more threads: %s", threads.size(),
                 e.what());
    }
    d.serve();
    for (auto& t : threads) t.join();
    d.connections.clear();
    d.held.store(0, std::memory_order_relaxed);
    closeFd(d.listenFd);
    closeFd(d.tickFd);
    closeFd(d.quitFd);
    closeFd(d.epollFd);
    RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 4, "transport: stopped");
}

void MTSServer::stop() {
    // Only async-signal-safe operations: a lock-free atomic store and write(2).
    int saved = errno;
    impl_->stopping.store(true, std::memory_order_release);
    if (impl_->stopPipe[1] >= 0) {
        char byte = 1;
        ssize_t n = ::write(impl_->stopPipe[1], &byte, 1);
        (void)n;  // a full pipe is already readable
    }
    errno = saved;
}
