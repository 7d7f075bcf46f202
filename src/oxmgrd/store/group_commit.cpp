#include "oxmgrd/store/group_commit.h"

#include "oxmgrd/store/store.h"
#include "runtime/svc/core_gate.h"
#include "runtime/svc/statuses.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace oxmgrd {

namespace {

std::atomic<std::uint64_t> commitCount{0};
std::atomic<std::uint64_t> writeCount{0};

std::uint32_t statusOf(const std::exception& e) {
    const auto* store = dynamic_cast<const StoreError*>(&e);
    return store ? store->status() : oxstatus::kStoreFailure;
}

}  // namespace

GroupCommit::Counts GroupCommit::counts() {
    return Counts{commitCount.load(std::memory_order_relaxed), writeCount.load(std::memory_order_relaxed)};
}

std::size_t GroupCommit::queued() {
    std::lock_guard lock(mu_);
    return queue_.size();
}

GroupCommit::Outcome GroupCommit::submit(Store& own, bool (*fn)(void*, Store&), void* arg, std::string& error,
                                         std::uint32_t* status) {
    Job job;
    job.fn = fn;
    job.arg = arg;
    // Waiting for a commit, or for the sync of one this session leads, uses no core: another
    // command may compute meanwhile (its place is taken again once the lock below is let go).
    oxsvc::Waiting waiting;
    std::unique_lock lock(mu_);
    queue_.push_back(&job);
    while (!job.done) {
        if (leading_) {
            ended_.wait(lock);
            continue;
        }
        // No transaction is under way, so this session's write is still queued: lead.
        leading_ = true;
        std::vector<Job*> batch;
        batch.swap(queue_);
        lock.unlock();
        commitBatch(own, batch);
        lock.lock();
        leading_ = false;
        for (Job* j : batch) j->done = true;
        ended_.notify_all();
    }
    error = std::move(job.error);
    if (status) *status = job.status;
    return job.outcome;
}

void GroupCommit::commitBatch(Store& store, const std::vector<Job*>& batch) {
    std::size_t next = 0;
    while (next < batch.size()) {
        const std::size_t first = next;
        try {
            Transaction tx(store, true);
            for (; next < batch.size(); ++next) {
                Job& job = *batch[next];
                store.savepoint("command");
                bool keep = false;
                const std::uint64_t changesBefore = store.changeCount();
                try {
                    keep = job.fn(job.arg, store);
                    job.outcome = keep ? Outcome::Kept : Outcome::RolledBack;
                    job.changed = keep && store.changeCount() != changesBefore;
                } catch (const std::exception& e) {
                    // The transaction itself is gone: what it held so far fails with it.
                    if (!store.inTransaction()) throw;
                    job.outcome = Outcome::Failed;
                    job.error = e.what();
                    job.status = statusOf(e);
                }
                if (!keep) store.rollbackTo("command");
                store.release("command");
            }
            tx.commit();
            const auto changed = static_cast<std::uint64_t>(std::count_if(
                batch.begin() + static_cast<std::ptrdiff_t>(first), batch.end(), [](const Job* j) { return j->changed; }));
            if (changed > 0) {
                commitCount.fetch_add(1, std::memory_order_relaxed);
                writeCount.fetch_add(changed, std::memory_order_relaxed);
            }
        } catch (const std::exception& e) {
            // Nothing of this transaction is kept: every write it held so far (and the one that
            // broke it) fails; the rest go on in a new transaction.
            const std::size_t last = std::min(next, batch.size() - 1);
            for (std::size_t i = first; i <= last; ++i) {
                batch[i]->outcome = Outcome::Failed;
                batch[i]->error = e.what();
                batch[i]->status = statusOf(e);
            }
            next = last + 1;
        }
    }
}

}  // namespace oxmgrd
