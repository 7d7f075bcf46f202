/*
 * Buffers log lines in memory and writes them in batches to an append-only file from a background
 * thread. write and command timestamp an entry and hand it to add. add keeps it in a bounded ring
 * for recent() and, while a file is open, queues it for the writer. flusher waits for the first
 * queued line, lingers for kFlushDelay, then calls flush, which swaps the queue out under mu_ and
 * writes it under fileMu_. Where both locks are held, fileMu_ is taken before mu_.
 */
#include "oxmgrd/domain/server_log.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace oxmgrd {

namespace {

// The longest formatted line, and also the size of the stack buffers used for formatting.
constexpr std::size_t kMaxLine = 2048;

}  // namespace

// The writer thread is stopped before close, so close writes the last batch itself.
ServerLog::~ServerLog() {
    {
        std::lock_guard<std::mutex> g(mu_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    close();
}

bool ServerLog::open(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link at the path; mode 0600 applies only when the file is
    // created.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    std::lock_guard<std::mutex> file(fileMu_);
    if (fd_ >= 0) {
        writeWaiting();  // the lines of before belong to the file of before
        ::close(fd_);
    }
    fd_ = fd;
    path_ = path;
    {
        std::lock_guard<std::mutex> g(mu_);
        hasFile_ = true;
    }
    // The writer starts at the first successful open; later opens reuse it.
    if (!thread_.joinable()) {
        // The writer takes no signal: those the process waits for itself (SIGHUP, SIGTERM) must
        // not be delivered here, where nothing handles them.
        sigset_t all, before;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &before);
        try {
            thread_ = std::thread([this] { flusher(); });
        } catch (const std::system_error&) {
            // No thread to spare: each line is written as it comes.
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        std::lock_guard<std::mutex> g(mu_);
        // When writer_ is false, add flushes every line itself.
        writer_ = thread_.joinable();
    }
    return true;
}

// Opens the same path again; returns false when none was ever opened.
bool ServerLog::reopen() {
    std::string path;
    {
        std::lock_guard<std::mutex> file(fileMu_);
        path = path_;
    }
    return !path.empty() && open(path);
}

void ServerLog::close() {
    std::lock_guard<std::mutex> file(fileMu_);
    if (fd_ < 0) return;
    writeWaiting();
    ::close(fd_);
    fd_ = -1;
    std::lock_guard<std::mutex> g(mu_);
    hasFile_ = false;
}

void ServerLog::write(const char* fmt, ...) {
    Entry entry;
    std::timespec_get(&entry.at, TIME_UTC);
    char text[kMaxLine];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the untruncated length, so the body is cut to kMaxLine - 1 bytes.
    entry.body = std::string(text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
    add(std::move(entry));
}

void ServerLog::command(CommandLine line) {
    Entry entry;
    std::timespec_get(&entry.at, TIME_UTC);
    entry.body = std::move(line);
    add(std::move(entry));
}

void ServerLog::add(Entry entry) {
    bool full = false;
    {
        std::lock_guard<std::mutex> g(mu_);
        // The ring keeps the last kRecentLines entries even while no file is open.
        if (recent_.size() == kRecentLines) recent_.pop_front();
        recent_.push_back(entry);
        if (!hasFile_) return;
        // Notifies only on the step from empty to non-empty, which is what the flusher waits for;
        // later lines join the same batch.
        if (waiting_.empty()) wake_.notify_one();
        waiting_.push_back(std::move(entry));
        full = waiting_.size() >= kFlushLines || !writer_;
    }
    // Flushes after releasing mu_, since flush takes fileMu_, which must come first.
    if (full) flush();
}

void ServerLog::format(const Entry& entry, std::string& out) {
    const std::size_t start = out.size();
    char line[kMaxLine];
    std::tm utc{};
    gmtime_r(&entry.at.tv_sec, &utc);
    std::size_t n = std::strftime(line, sizeof line, "%Y-%m-%dT%H:%M:%S", &utc);
    // Milliseconds come from the nanoseconds: 123456789 ns gives ".123Z ".
    n += static_cast<std::size_t>(std::snprintf(line + n, sizeof line - n, ".%03ldZ ", entry.at.tv_nsec / 1000000));
    out.append(line, n);
    if (const auto* text = std::get_if<std::string>(&entry.body)) {
        out += *text;
    } else {
        const CommandLine& c = std::get<CommandLine>(entry.body);
        char warned[32] = "";
        // The warning appears only when non-zero. An absent principal prints empty, and an absent
        // sender is left out entirely.
        if (c.warning) std::snprintf(warned, sizeof warned, " warning=0x%08X", c.warning);
        const int body = std::snprintf(line, sizeof line, "command principal=%s%s%s code=%u status=0x%08X%s duration=%.3fms",
                                       c.principal ? c.principal->c_str() : "", c.sender ? " sender=" : "",
                                       c.sender ? c.sender->c_str() : "", static_cast<unsigned>(c.code), c.status,
                                       warned, c.milliseconds);
        if (body > 0) out.append(line, std::min(static_cast<std::size_t>(body), sizeof line - 1));
    }
    // A line, with its time and end, fits kMaxLine.
    if (out.size() - start > kMaxLine - 2) out.resize(start + kMaxLine - 2);
}

void ServerLog::flush() {
    std::lock_guard<std::mutex> file(fileMu_);
    writeWaiting();
}

void ServerLog::writeWaiting() {
    {
        std::lock_guard<std::mutex> g(mu_);
        // The swap holds mu_ only briefly, so add never waits on the disk.
        writing_.swap(waiting_);
    }
    std::string lines;
    // With no file open, the batch is discarded.
    if (fd_ >= 0)
        for (const Entry& entry : writing_) {
            format(entry, lines);
            lines += '\n';
        }
    writing_.clear();  // keeps its room for the next batch
    const char* at = lines.data();
    std::size_t left = lines.size();
    while (left > 0) {
        // A partial write resumes where it stopped, and EINTR retries.
        const ssize_t w = ::write(fd_, at, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // a full disk loses these lines, as it would lose them one by one
        at += w;
        left -= static_cast<std::size_t>(w);
    }
}

void ServerLog::flusher() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        // Let the lines of the next moments join this one's write.
        wake_.wait_for(lock, kFlushDelay, [this] { return stopping_; });
        lock.unlock();
        flush();
        lock.lock();
    }
}

std::vector<std::string> ServerLog::recent(std::size_t count) const {
    std::lock_guard<std::mutex> g(mu_);
    const std::size_t n = std::min(count, recent_.size());
    std::vector<std::string> lines(n);
    // Formats the newest count entries, oldest first.
    for (std::size_t i = 0; i < n; ++i) format(recent_[recent_.size() - n + i], lines[i]);
    return lines;
}

// Replaces control bytes and DEL with '?' and cuts at limit bytes, adding "..." only when the text
// is longer. Bytes above 0x7F pass unchanged.
std::string printable(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit) + 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == limit) {
            out += "...";
            break;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    return out;
}

}  // namespace oxmgrd
