/*
 * Caches decoded policy per store source and generation. current keeps one PolicySnapshot that
 * callers share, and builds a new one under buildMu_ so that only one thread loads at a time.
 * rowsForReplicas keeps the last kKeptGenerations row sets loaded for replicas. waitPast lets a
 * caller sleep until the store's policy generation moves past a given value, and wake cuts such
 * waits short.
 */
#include "oxmgrd/domain/policy_cache.h"

#include "runtime/mts/stop_on_signal.h"
#include "runtime/svc/core_gate.h"
#include "runtime/svc/statuses.h"

#include <stdexcept>
#include <string>

namespace oxmgrd {

namespace {

// How often a waiting replica's generation is looked at: writes by other servers over the same
// database are seen no later than this.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

}  // namespace

std::shared_ptr<const PolicySnapshot> PolicyCache::current(Store& store) {
    const std::int64_t generation = store.policyGeneration();
    const std::string source = store.source();
    // A cached snapshot serves only the exact generation and source that the store reports now.
    auto usable = [&] { return current_ && current_->generation() == generation && current_->source() == source; };
    {
        std::lock_guard lock(mu_);
        if (usable()) return current_;
    }
    std::lock_guard building(buildMu_);
    {
        // Checked again after taking buildMu_, because a thread that built while this one waited
        // may already have stored what is needed.
        std::lock_guard lock(mu_);
        if (usable()) return current_;
    }
    std::shared_ptr<const PolicySnapshot> snapshot;
    try {
        snapshot = std::make_shared<const PolicySnapshot>(store.loadPolicy(), std::string(source));
    } catch (const std::length_error& e) {
        // A length_error while loading reaches callers as a StoreError with kStoreFailure.
        throw StoreError(oxstatus::kStoreFailure, e.what());
    }
    std::lock_guard lock(mu_);
    // A transaction that began before a later write sees an older generation: it gets a snapshot
    // of its own, and the newer one stays cached.
    if (!current_ || current_->source() != source || current_->generation() < snapshot->generation())
        current_ = snapshot;
    return snapshot;
}

std::shared_ptr<const PolicyRows> PolicyCache::rowsForReplicas(Store& store, const std::string& domain) {
    const std::int64_t generation = store.policyGeneration();
    if (auto kept = sentRows(store, generation)) return kept;
    std::shared_ptr<const PolicyRows> rows;
    try {
        PolicyRows loaded = store.loadPolicy();
        loaded.domain = domain;
        rows = std::make_shared<const PolicyRows>(std::move(loaded));
    } catch (const std::length_error& e) {
        throw StoreError(oxstatus::kStoreFailure, e.what());
    }
    std::lock_guard lock(mu_);
    if (sentSource_ != store.source()) {
        sent_.clear();
        sentSource_ = store.source();
    }
    // Another thread may have stored the same generation meanwhile; its object is returned so that
    // both callers share one.
    for (const auto& kept : sent_)
        if (kept->generation == rows->generation) return kept;
    sent_.push_front(rows);
    // The newest insertion is at the front, so the oldest one is dropped.
    if (sent_.size() > kKeptGenerations) sent_.pop_back();
    return rows;
}

std::shared_ptr<const PolicyRows> PolicyCache::sentRows(Store& store, std::int64_t generation) {
    std::lock_guard lock(mu_);
    if (sentSource_ != store.source()) return nullptr;
    for (const auto& kept : sent_)
        if (kept->generation == generation) return kept;
    return nullptr;
}

std::atomic<int> PolicyCache::waiting_{0};

std::int64_t PolicyCache::waitPast(Store& store, std::int64_t since, std::chrono::steady_clock::time_point deadline) {
    auto generation = [&] {
        Transaction tx(store, false);
        return store.policyGeneration();
    };
    // waiting_ is shared by every PolicyCache; a caller beyond kMaxWaiting waiters gets the
    // current generation at once instead of waiting.
    if (waiting_.fetch_add(1) >= kMaxWaiting) {
        waiting_.fetch_sub(1);
        return generation();
    }
    struct Leave {
        ~Leave() { waiting_.fetch_sub(1); }
    } leave;
    std::unique_lock lock(mu_);
    // wakes_ is read before the first look at the generation, so a wake that comes between that
    // look and the wait still ends the wait.
    const std::uint64_t wakes = wakes_;
    lock.unlock();
    oxsvc::Waiting notComputing;
    for (;;) {
        const std::int64_t seen = generation();
        if (seen != since || std::chrono::steady_clock::now() >= deadline || StopOnSignal::requested()) return seen;
        lock.lock();
        // Sleeps at most kPollInterval, so a change made without a wake is seen on the next pass
        // of the loop.
        woken_.wait_for(lock, kPollInterval, [&] { return wakes_ != wakes; });
        const bool woken = wakes_ != wakes;
        lock.unlock();
        if (woken) return generation();
    }
}

void PolicyCache::wake() {
    {
        std::lock_guard lock(mu_);
        ++wakes_;
    }
    woken_.notify_all();
}

}  // namespace oxmgrd
