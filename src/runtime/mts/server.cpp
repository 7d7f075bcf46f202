#include "runtime/mts/server.h"

#include "runtime/ikm/keydb.h"
#include "runtime/mts/server_session.h"
#include "runtime/mts/sockets.h"
#include "runtime/mts/status.h"
#include "runtime/mts/tls_context.h"
#include "runtime/svc/trace.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

using namespace oxmts;

namespace {

constexpr int kMaxWorkers = 1024;

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

struct MTSServer::Impl {
    MTSServerConfig config;
    MTSSessionFactory factory;
    SslCtxPtr ctx;
    int listenFd = -1;
    std::uint16_t port = 0;
    // stop() writes a byte that is never read: the pipe stays readable, so every poll that
    // includes it, now or later, wakes.
    int stopPipe[2] = {-1, -1};
    std::atomic<bool> stopping{false};

    void worker();
};

// Workers take turns at the listening socket: each accepts one connection and serves it to the
// end, so at most workerThreads connections are served at once and the others wait in the
// listen backlog.
void MTSServer::Impl::worker() {
    pollfd p[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    while (!stopping.load(std::memory_order_acquire)) {
        int n = ::poll(p, 2, -1);
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        if (p[1].revents) break;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Another worker won the race (EAGAIN) or the client gave up; out of descriptors,
            // pause rather than spin.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: accept failed (errno %d)", errno);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            continue;
        }
        serveConnection(fd, ctx.get(), config, factory, stopPipe[0]);
    }
}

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
    if (d.stopPipe[0] < 0 || !d.factory) return kCannotListen;
    if (std::uint32_t status = loadTlsContext(d.config.keyringFile, d.config.keyringStashFile, TlsRole::Server, d.ctx)) {
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: key database %s cannot be used (0x%x)",
                 d.config.keyringFile.c_str(), status);
        return status;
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

void MTSServer::run() {
    Impl& d = *impl_;
    if (d.listenFd < 0) return;
    int count = std::clamp(d.config.workerThreads, 1, kMaxWorkers);
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(count));
    try {
        for (int i = 0; i < count; ++i) workers.emplace_back([&d] { d.worker(); });
    } catch (const std::system_error& e) {
        // Serve with the workers there are.
        RV_TRACE(oxmgrd_svc_handle, kServerTraceSub, 1, "transport: only %zu worker threads: %s", workers.size(),
                 e.what());
    }
    for (auto& t : workers) t.join();
    // Stopped: refuse new connections from now on rather than leave them in the backlog.
    closeFd(d.listenFd);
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
