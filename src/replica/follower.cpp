#include "replica/follower.h"

#include "runtime/svc/statuses.h"
#include "runtime/svc/trace.h"

#include <algorithm>
#include <cstdio>
#include <chrono>

namespace oxreplica {

namespace {

// A changes request that came back "current" this fast did not wait on the server (too many
// replicas wait there already): the next one waits a little here instead, so none spins.
constexpr auto kQuickAnswer = std::chrono::milliseconds(200);
constexpr int kQuickPauseMs = 1000;

}  // namespace

Follower::Follower(const UpstreamConfig& config, PolicyReplica& replica, Settings settings)
    : config_(config), replica_(replica), settings_(settings) {}

Follower::~Follower() { stop(); }

void Follower::start() {
    std::lock_guard lock(mu_);
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void Follower::stop() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Follower::catchUpNow() {
    {
        std::lock_guard lock(mu_);
        nudged_ = true;
    }
    cv_.notify_all();
}

Follower::Status Follower::status() const {
    std::lock_guard lock(mu_);
    return status_;
}

bool Follower::pause(int ms) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_ || nudged_; });
    nudged_ = false;
    return !stopping_;
}

void Follower::failed(std::uint32_t status, const std::string& why) {
    {
        std::lock_guard lock(mu_);
        ++status_.failures;
        status_.lastStatus = status;
        status_.lastFailure = why;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", status);
    if (settings_.log)
        settings_.log("the management server did not answer (" + std::string(code) + (why.empty() ? "" : ": " + why) +
                      "); deciding from generation " + std::to_string(replica_.generation()));
}

void Follower::run() {
    // The connection lives on this thread: a stop() during a long wait on the server ends with
    // that wait (at most waitSeconds), never by closing a socket another thread reads.
    Upstream upstream(config_, settings_.waitSeconds);
    int retryMs = settings_.retryMinMs;
    bool wantSnapshot = true;
    for (;;) {
        {
            std::lock_guard lock(mu_);
            if (stopping_) return;
        }
        PolicyAnswer answer;
        std::string why;
        const auto asked = std::chrono::steady_clock::now();
        const std::int64_t held = replica_.generation();
        std::uint32_t status = wantSnapshot || held == 0 ? upstream.snapshot(answer, why)
                                                         : upstream.changesSince(held, answer, why);
        if (status == 0) {
            replica_.heard();
            if (answer.format == PolicyAnswer::Format::Snapshot) {
                status = replica_.takeSnapshot(answer.data);
                if (status == 0) {
                    std::lock_guard lock(mu_);
                    ++status_.snapshots;
                }
            } else if (answer.format == PolicyAnswer::Format::Changes) {
                status = replica_.takeChanges(answer.data);
                if (status == 0) {
                    std::lock_guard lock(mu_);
                    ++status_.changes;
                }
            }
            if (status != 0) why = "the policy sent could not be applied";
        }
        if (status != 0) {
            // A refused or unusable answer asks for a whole generation next; the replica keeps
            // deciding from the one it holds meanwhile.
            failed(status, why);
            RV_TRACE(oxmgrd_svc_handle, 3, 1, "replica: 0x%08X %s", status, why.c_str());
            wantSnapshot = true;
            if (!pause(retryMs)) return;
            retryMs = std::min(retryMs * 2, settings_.retryMaxMs);
            continue;
        }
        wantSnapshot = false;
        retryMs = settings_.retryMinMs;
        bool recovered = false;
        {
            std::lock_guard lock(mu_);
            recovered = status_.lastStatus != 0;
            status_.lastStatus = 0;
            status_.lastFailure.clear();
            status_.upstreamFingerprint = upstream.serverFingerprint();
        }
        if (recovered && settings_.log)
            settings_.log("the management server answers again; generation " + std::to_string(replica_.generation()));
        if (answer.format == PolicyAnswer::Format::Current && std::chrono::steady_clock::now() - asked < kQuickAnswer &&
            !pause(kQuickPauseMs))
            return;
    }
}

}  // namespace oxreplica
