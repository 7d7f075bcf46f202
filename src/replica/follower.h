// Keeps a replica caught up with the management server on a thread of its own: a snapshot first,
// then the changes since the generation held, each request waiting on the server for the next
// generation. While the server cannot be reached the replica keeps the generation it has (and
// says how stale it is) and the follower tries again, waiting longer each time up to a bound.
#pragma once

#include "replica/policy_replica.h"
#include "replica/upstream.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace oxreplica {

class Follower {
public:
    struct Settings {
        int waitSeconds = 10;           // how long one changes request may wait on the server
        int retryMinMs = 250;           // the first wait after a failure
        int retryMaxMs = 30000;         // the longest
        // Told each failure and each recovery, one line each (none: traced only).
        std::function<void(const std::string&)> log;
    };

    // config and replica outlive the follower.
    Follower(const UpstreamConfig& config, PolicyReplica& replica, Settings settings);
    ~Follower();  // stops and joins
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;

    void start();
    void stop();
    // Ends a wait between attempts now (told to replicate).
    void catchUpNow();

    struct Status {
        std::uint64_t snapshots = 0, changes = 0, failures = 0;
        std::uint32_t lastStatus = 0;  // of the last failed attempt; 0 once one succeeds again
        std::string lastFailure;
        // The management server's certificate (SHA-256, hex) as last answered: it may relay tasks.
        std::string upstreamFingerprint;
    };
    Status status() const;

private:
    void run();
    // Waits up to ms unless stopped or told to catch up; false once stopped.
    bool pause(int ms);
    void failed(std::uint32_t status, const std::string& why);

    const UpstreamConfig& config_;
    PolicyReplica& replica_;
    const Settings settings_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool stopping_ = false;
    bool nudged_ = false;
    Status status_;
    std::thread thread_;
};

}  // namespace oxreplica
