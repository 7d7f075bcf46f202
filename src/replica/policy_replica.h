// A process's replica of a domain's policy (docs/replication.md): the rows of the generation it
// holds, and the snapshot decisions read, published whole. A reader takes the snapshot of the
// moment and never waits for an update: the next generation is built beside it and swapped in,
// and the old one is freed when the last decision reading it is done.
#pragma once

#include "policy/policy_rows.h"
#include "policy/policy_snapshot.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace oxreplica {

class PolicyReplica {
public:
    // domain: the only domain whose policy this replica takes.
    explicit PolicyReplica(std::string domain) : domain_(std::move(domain)) {}

    // The generation decisions read now; none before the first arrived.
    std::shared_ptr<const oxpolicy::PolicySnapshot> snapshot() const { return snapshot_.load(); }
    std::int64_t generation() const;
    const std::string& domain() const { return domain_; }

    // A whole generation (encoded rows), or the changes since the one held: 0, or a status with
    // nothing changed (kDecodeInvalid also for rows of another domain or changes from another
    // generation than the one held).
    std::uint32_t takeSnapshot(std::string_view encodedRows);
    std::uint32_t takeChanges(std::string_view encodedChanges);

    // The upstream answered (whether or not the policy changed).
    void heard();
    // How long since the upstream last answered; max() when it never has.
    std::chrono::milliseconds sinceHeard() const;

private:
    std::uint32_t publish(oxpolicy::PolicyRows&& rows);

    const std::string domain_;
    std::mutex mu_;  // one update at a time; guards rows_
    oxpolicy::PolicyRows rows_;
    std::atomic<std::shared_ptr<const oxpolicy::PolicySnapshot>> snapshot_;
    std::atomic<std::int64_t> heardAt_{0};  // steady clock, milliseconds; 0: never
};

}  // namespace oxreplica
