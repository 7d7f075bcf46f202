/*
 * Holds one domain's policy for a process: incoming rows or changes are decoded without the lock,
 * checked or applied to a copy of the held rows under mu_, and published as a new immutable
 * snapshot by one atomic store, which readers load without locking. A separate steady-clock
 * timestamp records the last upstream answer.
 */
#include "replica/policy_replica.h"

#include "policy/policy_rows_codec.h"
#include "runtime/svc/statuses.h"

#include <new>
#include <stdexcept>

namespace oxreplica {

namespace {

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::int64_t PolicyReplica::generation() const {
    auto s = snapshot();
    // 0 until a first snapshot is published; the follower then asks for a whole generation rather
    // than changes.
    return s ? s->generation() : 0;
}

std::uint32_t PolicyReplica::publish(oxpolicy::PolicyRows&& rows) {
    // Callers hold mu_. rows_ and snapshot_ change only after the new snapshot is built, so a
    // throw leaves both as they were.
    try {
        // The snapshot takes rows of its own: the held rows stay for the next changes.
        auto next = std::make_shared<const oxpolicy::PolicySnapshot>(oxpolicy::PolicyRows(rows), domain_);
        rows_ = std::move(rows);
        snapshot_.store(std::move(next));
        return 0;
    } catch (const std::bad_alloc&) {
        return oxstatus::kDecodeTooLarge;
    } catch (const std::length_error&) {
        return oxstatus::kDecodeTooLarge;
    }
}

std::uint32_t PolicyReplica::takeSnapshot(std::string_view encodedRows) {
    oxpolicy::PolicyRows rows;
    if (std::uint32_t status = oxpolicy::decodeRows(encodedRows, rows)) return status;
    if (rows.domain != domain_) return oxstatus::kDecodeInvalid;
    std::lock_guard lock(mu_);
    return publish(std::move(rows));
}

std::uint32_t PolicyReplica::takeChanges(std::string_view encodedChanges) {
    oxpolicy::PolicyChanges changes;
    if (std::uint32_t status = oxpolicy::decodeChanges(encodedChanges, changes)) return status;
    std::lock_guard lock(mu_);
    // Works on a copy so that a failed apply leaves rows_ untouched.
    oxpolicy::PolicyRows rows = rows_;
    if (std::uint32_t status = oxpolicy::applyChanges(rows, changes)) return status;
    return publish(std::move(rows));
}

void PolicyReplica::heard() { heardAt_.store(steadyMs(), std::memory_order_relaxed); }

std::chrono::milliseconds PolicyReplica::sinceHeard() const {
    const std::int64_t at = heardAt_.load(std::memory_order_relaxed);
    if (at == 0) return std::chrono::milliseconds::max();
    return std::chrono::milliseconds(steadyMs() - at);
}

}  // namespace oxreplica
