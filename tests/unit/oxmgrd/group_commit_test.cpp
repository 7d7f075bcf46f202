// Writes of several sessions share one transaction and one sync; each is acknowledged only once
// the commit that holds it has ended, and a write that is refused or fails takes no other with it.
#include "oxmgrd/store/group_commit.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Writer i's group (appended rather than summed: GCC 12 misreads a literal plus a string at -O3).
std::string writerGroup(int i) {
    std::string name = "g";
    name += std::to_string(i);
    return name;
}

using oxmgrd::GroupCommit;

class GroupCommitTest : public oxmgrd_test::StoreFixture {
protected:
    std::unique_ptr<oxmgrd::sqlite::SqliteStore> connect() {
        return oxmgrd::sqlite::SqliteStore::open(dir.file("store.db"), oxmgrd::Store::Mode::Existing);
    }

    bool groupExists(const std::string& name) {
        oxmgrd::Transaction tx(*store, false);
        return store->findGroup(name).has_value();
    }

    // Holds the first write of a batch until `others` more are queued behind it, so that they
    // all go into the next transaction together.
    static bool waitForQueue(GroupCommit& commits, std::size_t others) {
        return waitUntil([&] { return commits.queued() >= others; });
    }

    // False when ready() did not come true in time: the test fails rather than hangs.
    template <class Ready>
    static bool waitUntil(Ready ready) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ready())
            if (std::chrono::steady_clock::now() > until) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

    GroupCommit commits;
};

oxmgrd::NewGroup group(const std::string& name) { return {name, "cn=" + name + ",o=T", name, "", ""}; }

TEST_F(GroupCommitTest, WritesArrivingTogetherShareOneSyncedCommit) {
    constexpr int kWriters = 8;
    const GroupCommit::Counts before = GroupCommit::counts();
    const std::uint64_t syncsBefore = oxmgrd::storeSyncs();
    std::vector<GroupCommit::Outcome> outcomes(kWriters, GroupCommit::Outcome::Failed);
    std::atomic<bool> firstHeld{false};
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            if (i > 0)
                while (!firstHeld) std::this_thread::yield();
            std::unique_ptr<oxmgrd::Store> own = connect();
            auto write = [&](oxmgrd::Store& on) {
                if (i == 0) {
                    firstHeld = true;
                    if (!waitForQueue(commits, kWriters - 1)) return false;
                }
                return on.addGroup(group(writerGroup(i))).has_value();
            };
            std::string error;
            outcomes[static_cast<std::size_t>(i)] = commits.run(*own, write, error);
        });
    for (std::thread& t : writers) t.join();

    for (int i = 0; i < kWriters; ++i) {
        EXPECT_EQ(outcomes[static_cast<std::size_t>(i)], GroupCommit::Outcome::Kept) << i;
        EXPECT_TRUE(groupExists(writerGroup(i))) << i;
    }
    const GroupCommit::Counts after = GroupCommit::counts();
    EXPECT_EQ(after.writes - before.writes, static_cast<std::uint64_t>(kWriters));
    // The first write alone, then the seven that queued behind it.
    EXPECT_EQ(after.commits - before.commits, 2u);
    EXPECT_GE(oxmgrd::storeSyncs() - syncsBefore, after.commits - before.commits) << "every commit is synced";
}

TEST_F(GroupCommitTest, ARefusedOrFailedWriteTakesNoOtherWithIt) {
    // In one transaction: kept, refused after writing, failed by the store, kept.
    struct Case {
        const char* name;
        int kind;  // 0 keep, 1 refuse, 2 store failure
        GroupCommit::Outcome expected;
        bool stays;
    };
    const Case cases[] = {{"keep-first", 0, GroupCommit::Outcome::Kept, true},
                          {"refused", 1, GroupCommit::Outcome::RolledBack, false},
                          {"broken", 2, GroupCommit::Outcome::Failed, false},
                          {"keep-last", 0, GroupCommit::Outcome::Kept, true}};
    std::unique_ptr<oxmgrd::Store> leaderStore = connect();
    std::atomic<bool> leaderHeld{false};
    // Set once the leader has seen every write queued: from then on the queue may be taken by the
    // next batch at any moment, so its length no longer shows what was queued.
    std::atomic<bool> leaderReleased{false};
    GroupCommit::Outcome leaderOutcome = GroupCommit::Outcome::Failed;
    std::thread leader([&] {
        auto write = [&](oxmgrd::Store& on) {
            leaderHeld = true;
            if (!waitForQueue(commits, std::size(cases))) return false;
            leaderReleased = true;
            return on.addGroup(group("leader")).has_value();
        };
        std::string error;
        leaderOutcome = commits.run(*leaderStore, write, error);
    });
    bool inOrder = waitUntil([&] { return leaderHeld.load(); });

    std::vector<GroupCommit::Outcome> outcomes(std::size(cases));
    std::vector<std::string> errors(std::size(cases));
    std::vector<std::thread> writers;
    for (std::size_t i = 0; inOrder && i < std::size(cases); ++i) {
        // Queued in order, so that the batch runs them in this order.
        writers.emplace_back([&, i] {
            std::unique_ptr<oxmgrd::Store> own = connect();
            auto write = [&](oxmgrd::Store& on) {
                bool added = on.addGroup(group(cases[i].name)).has_value();
                if (cases[i].kind == 2) static_cast<oxmgrd::sqlite::SqliteStore&>(on).db().exec("INSERT INTO no_such_table VALUES (1)");
                return added && cases[i].kind == 0;
            };
            outcomes[i] = commits.run(*own, write, errors[i]);
        });
        inOrder = waitUntil([&] { return commits.queued() >= i + 1 || leaderReleased; });
    }
    leader.join();
    for (std::thread& t : writers) t.join();
    ASSERT_TRUE(inOrder) << "the writes did not queue behind the first in time";

    EXPECT_EQ(leaderOutcome, GroupCommit::Outcome::Kept);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(outcomes[i], cases[i].expected) << cases[i].name;
        EXPECT_EQ(groupExists(cases[i].name), cases[i].stays) << cases[i].name;
    }
    EXPECT_NE(errors[2].find("no_such_table"), std::string::npos) << errors[2];
}

}  // namespace
