// The server's log file: one line per event (start, stop, bind, command), UTC time first.
// Lines are written whole with one append each, so threads never interleave inside a line.
// Nothing secret is ever passed here; text that came from a client goes through printable() so
// that it cannot forge lines.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace oxmgrd {

class ServerLog {
public:
    ServerLog() = default;
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Opens path for appending (created 0600); false when it cannot be opened.
    bool open(const std::string& path);
    void close();

    void write(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

private:
    std::mutex mu_;
    int fd_ = -1;
};

// text with control characters and bytes past a limit replaced, for logging what a client sent.
std::string printable(std::string_view text, std::size_t limit = 128);

}  // namespace oxmgrd
