// What running as a service needs: one server per data directory (the instance lock, which also
// tells `oxmgrd status` whether one runs) and SIGHUP reopening the log after it was rotated.
#pragma once

#include "oxmgrd/domain/server_log.h"

#include <sys/types.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace oxmgrd {

// An exclusive lock on DIR/oxmgrd.pid, held for as long as the server runs; the file holds the
// server's process id. The lock goes with the process however it ends, so a file left by a
// server that died is never mistaken for a running one.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // 0; kAlreadyServing (with the other server's pid in detail) when another process holds the
    // lock; kFileNotWritten when the file cannot be made.
    std::uint32_t acquire(const std::string& path, std::string& detail);
    // Removes the file and lets the lock go.
    void release();

    // The pid of the process that holds the lock on path, or nullopt when none does.
    static std::optional<pid_t> holder(const std::string& path);

private:
    std::string path_;
    int fd_ = -1;
};

// While it lives, SIGHUP makes log reopen its file (log rotation) instead of ending the process.
// SIGHUP is blocked in the calling thread before any other thread is made, so construct it
// before the server starts its threads; one thread of its own waits for the signal.
class HangupReopensLog {
public:
    explicit HangupReopensLog(ServerLog& log);
    ~HangupReopensLog();
    HangupReopensLog(const HangupReopensLog&) = delete;
    HangupReopensLog& operator=(const HangupReopensLog&) = delete;

private:
    ServerLog& log_;
    std::atomic<bool> stopping_{false};
    std::thread waiter_;
};

}  // namespace oxmgrd
