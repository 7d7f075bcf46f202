// Durable writes that share their syncs. Every write command of a store is acknowledged only
// once the transaction that holds it is committed and synced (synchronous=FULL); writes from
// several sessions that arrive while a commit is under way go together into the next
// transaction, one savepoint each, so that one sync serves them all.
//
// The first waiting session leads: it runs the queued writes on its own connection to the store,
// commits, and wakes the others. A write that its command refuses is rolled back to its
// savepoint alone; a store failure that ends the transaction fails the writes it held, and the
// rest go on in a new one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace oxmgrd {

class Store;

class GroupCommit {
public:
    enum class Outcome {
        Kept,        // committed and synced
        RolledBack,  // the write asked for its changes to be undone; they are
        Failed,      // the store failed: nothing of the write is kept (error says why)
    };

    // Runs write(Store&) -> bool (true: keep its changes) in a shared write transaction on one
    // of the waiting sessions' connections (own is this session's, to the same store) and
    // returns when that transaction has ended. write must not manage transactions itself. When
    // Failed: error says why, and status (when given) is the StoreError's status (kStoreFailure
    // for any other exception).
    template <class Write>
    Outcome run(Store& own, Write& write, std::string& error, std::uint32_t* status = nullptr) {
        return submit(own, [](void* w, Store& store) { return (*static_cast<Write*>(w))(store); }, &write, error,
                      status);
    }

    // What was done since the process started, over every store. A write that changed no row
    // (a refused one, or one that found everything as asked) needs no sync and is not counted.
    struct Counts {
        std::uint64_t commits = 0;  // transactions committed that changed rows
        std::uint64_t writes = 0;   // kept writes they held that changed rows
    };
    static Counts counts();

    // Writes waiting for the next transaction.
    std::size_t queued();

private:
    struct Job {
        bool (*fn)(void*, Store&) = nullptr;
        void* arg = nullptr;
        Outcome outcome = Outcome::Failed;
        bool changed = false;  // kept, and changed rows
        std::string error;
        std::uint32_t status = 0;  // of a Failed write
        bool done = false;
    };

    Outcome submit(Store& own, bool (*fn)(void*, Store&), void* arg, std::string& error, std::uint32_t* status);
    static void commitBatch(Store& store, const std::vector<Job*>& batch);

    std::mutex mu_;
    std::condition_variable ended_;
    std::vector<Job*> queue_;  // waiting for the next transaction
    bool leading_ = false;     // a session is running a transaction
};

}  // namespace oxmgrd
