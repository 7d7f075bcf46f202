// The server's log file: one line per event (start, stop, bind, command), UTC time first.
// A command's line is neither formatted nor written on its way: its parts gather in memory and a
// thread of the log formats and appends them together, within kFlushDelay of the first, so the
// file costs one write per batch instead of one per command. close() and reopen() write what
// waits first.
// Lines are appended whole, so threads never interleave inside a line. Nothing secret is ever
// passed here; text that came from a client goes through printable() so that it cannot forge
// lines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace oxmgrd {

// A command's line as its parts; names are printable() already, and shared by the commands of
// a session.
struct CommandLine {
    std::shared_ptr<const std::string> principal;
    std::shared_ptr<const std::string> sender;  // who sent it, when not the principal; else NULL
    std::uint32_t code = 0;
    std::uint32_t status = 0;
    std::uint32_t warning = 0;  // of an ok reply; 0: none
    double milliseconds = 0;
};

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
    // "command principal=... code=... status=... duration=...ms", formatted off the caller's way.
    void command(CommandLine line);
    // Writes every line that waits; returns once they are in the file.
    void flush();

    // How long a line may wait in memory; past kFlushLines waiting, the writer appends at once.
    static constexpr std::chrono::milliseconds kFlushDelay{20};
    static constexpr std::size_t kFlushLines = 512;

    // The records written since the server started, the last count of them at most (and of the
    // last kRecentLines), oldest first, without their line ends; kept whether or not a file is
    // open, for the server's audit task.
    static constexpr std::size_t kRecentLines = 1000;
    std::vector<std::string> recent(std::size_t count) const;

private:
    // A line before it is formatted: when it was written, and its text or a command's parts.
    struct Entry {
        std::timespec at{};
        std::variant<std::string, CommandLine> body;
    };
    static void format(const Entry& entry, std::string& out);

    void add(Entry entry);
    void flusher();
    // Appends what waits to the file; under fileMu_.
    void writeWaiting();

    mutable std::mutex mu_;  // the lines: waiting_, recent_, hasFile_, writer_, stopping_
    std::condition_variable wake_;
    std::vector<Entry> waiting_;
    bool hasFile_ = false;
    bool writer_ = false;  // the thread runs; without it each line is written at once
    bool stopping_ = false;
    std::deque<Entry> recent_;

    std::mutex fileMu_;  // the file, writing_, and the order of appends; taken before mu_
    std::vector<Entry> writing_;
    int fd_ = -1;
    std::string path_;
    std::thread thread_;
};

// text with control characters and bytes past a limit replaced, for logging what a client sent.
std::string printable(std::string_view text, std::size_t limit = 128);

}  // namespace oxmgrd
