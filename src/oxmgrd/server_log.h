// The server's log file: one line per event (start, stop, bind, command), UTC time first.
// A command's line is formatted on its way but not written there: lines gather in memory and a
// thread of the log appends them together, within kFlushDelay of the first, so the file costs
// one write per batch instead of one per command. close() and reopen() write what waits first.
// Lines are appended whole, so threads never interleave inside a line. Nothing secret is ever
// passed here; text that came from a client goes through printable() so that it cannot forge
// lines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace oxmgrd {

class ServerLog {
public:
    ServerLog() = default;
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Opens path for appending (created 0600); false when it cannot be opened.
    bool open(const std::string& path);
    // Opens the same path again (after the file was moved away for rotation); the old file stays
    // in use when the new one cannot be opened.
    bool reopen();
    void close();

    void write(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Writes every line that waits; returns once they are in the file.
    void flush();

    // How long a line may wait in memory; past kFlushBytes waiting, the writer appends at once.
    static constexpr std::chrono::milliseconds kFlushDelay{20};
    static constexpr std::size_t kFlushBytes = 64 * 1024;

    // The records written since the server started, the last count of them at most (and of the
    // last kRecentLines), oldest first, without their line ends; kept whether or not a file is
    // open, for the server's audit task.
    static constexpr std::size_t kRecentLines = 1000;
    std::vector<std::string> recent(std::size_t count) const;

private:
    void flusher();
    // Appends what waits to the file; under fileMu_.
    void writeWaiting();

    mutable std::mutex mu_;  // the lines: waiting_, recent_, hasFile_, writer_, stopping_
    std::condition_variable wake_;
    std::string waiting_;
    bool hasFile_ = false;
    bool writer_ = false;  // the thread runs; without it each line is written at once
    bool stopping_ = false;
    std::deque<std::string> recent_;

    std::mutex fileMu_;  // the file, and the order of appends; taken before mu_
    int fd_ = -1;
    std::string path_;
    std::thread thread_;
};

// text with control characters and bytes past a limit replaced, for logging what a client sent.
std::string printable(std::string_view text, std::size_t limit = 128);

}  // namespace oxmgrd
