/*
 * Implements a single-instance pid-file lock with flock, and turns SIGHUP into log reopening.
 * acquire creates or opens the file, takes a non-blocking exclusive lock, then replaces the file's
 * content with its pid. holder probes the same file with a shared lock to see whether a live
 * process holds it. HangupReopensLog blocks SIGHUP and collects it with sigwait in its own thread;
 * the destructor sets the stop flag, then sends one more SIGHUP.
 */
#include "oxmgrd/serve/service.h"

#include "runtime/svc/statuses.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace oxmgrd {

namespace {

std::optional<pid_t> readPid(int fd) {
    char text[32] = {};
    // Reads at most 31 bytes from the start of the file; from_chars stops at the trailing newline.
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return std::nullopt;
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(text, text + n, pid);
    if (ec != std::errc() || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

InstanceLock::~InstanceLock() { release(); }

std::uint32_t InstanceLock::acquire(const std::string& path, std::string& detail) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        detail = path;
        return oxstatus::kFileNotWritten;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::optional<pid_t> other = readPid(fd);
        ::close(fd);
        // Falls back to the path when the holder has not written a readable pid.
        detail = other ? "pid " + std::to_string(*other) : path;
        return oxstatus::kAlreadyServing;
    }
    const std::string text = std::to_string(::getpid()) + "\n";
    // Truncating first keeps a shorter pid from leaving digits of an older one behind it.
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        ::close(fd);
        detail = path;
        return oxstatus::kFileNotWritten;
    }
    path_ = path;
    fd_ = fd;
    return 0;
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    // Unlinked while still locked, so that a server starting now makes a fresh file.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

std::optional<pid_t> InstanceLock::holder(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::optional<pid_t> pid;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);  // nobody holds it: a file left behind
    } else if (errno == EWOULDBLOCK) {
        pid = readPid(fd);
        // A result of 0 means the lock is held but the pid is not known yet.
        if (!pid) pid = 0;  // held, but the pid is not written yet
    }
    ::close(fd);
    return pid;
}

HangupReopensLog::HangupReopensLog(ServerLog& log) : log_(log) {
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &hup, nullptr);
    waiter_ = std::thread([this, hup] {
        for (;;) {
            int sig = 0;
            if (::sigwait(&hup, &sig) != 0) continue;
            if (stopping_.load()) return;
            if (log_.reopen())
                log_.write("log reopened");
            else
                log_.write("log reopen failed: the old file is kept");
        }
    });
}

HangupReopensLog::~HangupReopensLog() {
    stopping_.store(true);
    ::pthread_kill(waiter_.native_handle(), SIGHUP);
    waiter_.join();
    // SIGHUP stays blocked: one arriving while the process ends must not kill it.
}

}  // namespace oxmgrd
