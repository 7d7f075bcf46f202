#include "oxmgrd/domain/policy_cache.h"

#include "runtime/svc/statuses.h"

#include <stdexcept>
#include <string>

namespace oxmgrd {

std::shared_ptr<const PolicySnapshot> PolicyCache::current(Store& store) {
    const std::int64_t generation = store.policyGeneration();
    const std::string source = store.source();
    auto usable = [&] { return current_ && current_->generation() == generation && current_->source() == source; };
    {
        std::lock_guard lock(mu_);
        if (usable()) return current_;
    }
    std::lock_guard building(buildMu_);
    {
        std::lock_guard lock(mu_);
        if (usable()) return current_;
    }
    std::shared_ptr<const PolicySnapshot> snapshot;
    try {
        snapshot = std::make_shared<const PolicySnapshot>(store.loadPolicy(), std::string(source));
    } catch (const std::length_error& e) {
        throw StoreError(oxstatus::kStoreFailure, e.what());
    }
    std::lock_guard lock(mu_);
    // A transaction that began before a later write sees an older generation: it gets a snapshot
    // of its own, and the newer one stays cached.
    if (!current_ || current_->source() != source || current_->generation() < snapshot->generation())
        current_ = snapshot;
    return snapshot;
}

}  // namespace oxmgrd
