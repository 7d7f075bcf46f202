// The policy of a store kept between commands: the snapshot access decisions read, and for the
// replicas of the policy (docs/replication.md) the rows of the generations lately sent to them,
// so that a replica is sent only what changed since the generation it holds.
#pragma once

#include "oxmgrd/store/store.h"
#include "policy/policy_snapshot.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <string>

namespace oxmgrd {

using oxpolicy::PolicySnapshot;

// Shared by every session over one store.
class PolicyCache {
public:
    // The snapshot of the generation the store's current transaction sees, built from that
    // transaction when the cached one is of another generation (or, should a cache be handed
    // another store, of another store). Throws StoreError.
    std::shared_ptr<const PolicySnapshot> current(Store& store);

    // The rows of the generation the store's current transaction sees, kept for the replicas
    // that will ask for the changes since it; domain names the store's domain in them. Throws
    // StoreError.
    std::shared_ptr<const PolicyRows> rowsForReplicas(Store& store, const std::string& domain);
    // The rows of generation as sent to a replica of store before; none when no longer kept.
    std::shared_ptr<const PolicyRows> sentRows(Store& store, std::int64_t generation);

    // Waits, in read transactions of its own and giving its core to others, until the store's
    // generation is past since, the deadline passes or wake() is called; the generation it saw
    // last. Only so many wait at once (the rest return at once, and their replicas ask again a
    // little later): each holds a server thread. A stop signal ends every wait. Throws StoreError.
    std::int64_t waitPast(Store& store, std::int64_t since, std::chrono::steady_clock::time_point deadline);
    // Ends every wait now (a replica told to catch up at once, the server stopping).
    void wake();

private:
    static constexpr std::size_t kKeptGenerations = 4;
    // Waiting requests in the whole process, over every domain's cache: each holds one of the
    // server's threads, and most threads must stay free for commands.
    static constexpr int kMaxWaiting = 4;
    static std::atomic<int> waiting_;

    std::mutex mu_;       // guards current_, sent_, wakes_
    std::mutex buildMu_;  // one build at a time; the others wait for it and take its result
    std::shared_ptr<const PolicySnapshot> current_;
    std::deque<std::shared_ptr<const PolicyRows>> sent_;  // newest first
    std::string sentSource_;
    std::uint64_t wakes_ = 0;
    std::condition_variable woken_;
};

}  // namespace oxmgrd
