// The policy snapshot of a store as access decisions read it, kept between commands.
#pragma once

#include "oxmgrd/store/store.h"
#include "policy/policy_snapshot.h"

#include <memory>
#include <mutex>

namespace oxmgrd {

using oxpolicy::PolicySnapshot;

// The current snapshot of one store, shared by every session over that store.
class PolicyCache {
public:
    // The snapshot of the generation the store's current transaction sees, built from that
    // transaction when the cached one is of another generation (or, should a cache be handed
    // another store, of another store). Throws StoreError.
    std::shared_ptr<const PolicySnapshot> current(Store& store);

private:
    std::mutex mu_;       // guards current_
    std::mutex buildMu_;  // one build at a time; the others wait for it and take its result
    std::shared_ptr<const PolicySnapshot> current_;
};

}  // namespace oxmgrd
