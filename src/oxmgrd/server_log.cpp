/*
 * Writes timestamped log lines. Each write() formats a UTC time and the message into one fixed
 * buffer, keeps the line in a bounded in-memory list, and appends it with one write call to the
 * descriptor that open() set. mu_ guards the descriptor, the path and the list.
 */
#include "oxmgrd/server_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace oxmgrd {

namespace {

// The longest line, newline included; a longer message is cut so that the line still ends with a
// newline.
constexpr std::size_t kMaxLine = 2048;

}  // namespace

ServerLog::~ServerLog() { close(); }

bool ServerLog::open(const std::string& path) {
    // The new file is opened before the lock is taken and the old descriptor closed, so a failed
    // open leaves the current file in use. O_NOFOLLOW refuses a symbolic link at path.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    std::lock_guard<std::mutex> g(mu_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    path_ = path;
    return true;
}

bool ServerLog::reopen() {
    std::string path;
    {
        std::lock_guard<std::mutex> g(mu_);
        // The path is copied under mu_ and the lock released before open(), which takes mu_
        // itself. An empty path, from a log never opened, gives false.
        path = path_;
    }
    return !path.empty() && open(path);
}

void ServerLog::close() {
    std::lock_guard<std::mutex> g(mu_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void ServerLog::write(const char* fmt, ...) {
    char line[kMaxLine];
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    std::tm utc{};
    gmtime_r(&ts.tv_sec, &utc);
    std::size_t n = std::strftime(line, sizeof line, "%Y-%m-%dT%H:%M:%S", &utc);
    n += static_cast<std::size_t>(std::snprintf(line + n, sizeof line - n, ".%03ldZ ", ts.tv_nsec / 1000000));
    va_list args;
    va_start(args, fmt);
    int body = std::vsnprintf(line + n, sizeof line - n, fmt, args);
    va_end(args);
    if (body < 0) return;
    // vsnprintf returns the untruncated length, so n is clamped to leave room for the newline: a
    // 3000-byte message gives n = 2046 and a 2047-byte line.
    n = std::min(n + static_cast<std::size_t>(body), sizeof line - 2);
    line[n++] = '\n';

    std::string record(line, n - 1);
    std::lock_guard<std::mutex> g(mu_);
    // Once kRecentLines are held, the oldest record is dropped for each new one.
    if (recent_.size() == kRecentLines) recent_.pop_front();
    recent_.push_back(std::move(record));
    if (fd_ < 0) return;
    ssize_t w;
    do w = ::write(fd_, line, n);
    while (w < 0 && errno == EINTR);
}

std::vector<std::string> ServerLog::recent(std::size_t count) const {
    std::lock_guard<std::mutex> g(mu_);
    const std::size_t n = std::min(count, recent_.size());
    return std::vector<std::string>(recent_.end() - static_cast<std::ptrdiff_t>(n), recent_.end());
}

std::string printable(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit) + 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == limit) {
            out += "...";
            break;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Control bytes become '?' and bytes from 0x80 up pass unchanged; with limit 3, "abcdef"
        // gives "abc...".
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    return out;
}

}  // namespace oxmgrd
