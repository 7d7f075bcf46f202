// The server's log file: one line per event (start, stop, bind, command), UTC time first.
// Lines are written whole with one append each, so threads never interleave inside a line.
// Nothing secret is ever passed here; text that came from a client goes through printable() so
// that it cannot forge lines.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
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

    // The records written since the server started, the last count of them at most (and of the
    // last kRecentLines), oldest first, without their line ends; kept whether or not a file is
    // open, for the server's audit task.
    static constexpr std::size_t kRecentLines = 1000;
    std::vector<std::string> recent(std::size_t count) const;

private:
    mutable std::mutex mu_;
    int fd_ = -1;
    std::string path_;
    std::deque<std::string> recent_;
};

// text with control characters and bytes past a limit replaced, for logging what a client sent.
std::string printable(std::string_view text, std::size_t limit = 128);

}  // namespace oxmgrd
