// Each domain's pool of store connections: commands share a few connections, a borrower waits for
// one and fails with kStoreBusy past the wait, a connection that failed is closed rather than lent
// again, and on PostgreSQL a pool recovers once the database is back.
#include "oxmgrd/domain/domain_stores.h"
#include "oxmgrd/store/store_location.h"
#include "pg_fixture.h"
#include "runtime/svc/statuses.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace oxmgrd;
using namespace oxstatus;
using namespace std::chrono_literals;

namespace {

class StorePool : public oxmgrd_test::StoreFixture {
protected:
    std::shared_ptr<Domain> domain(unsigned connections, std::chrono::milliseconds wait = 5s) {
        return std::make_shared<Domain>(dir.file("store.db"), std::string(), ServerIdentity{"T", "1.0"}, false,
                                        StorePoolLimits{connections, wait});
    }
    // What a command does with a lent connection: a read in a transaction.
    static bool readsAdmin(Store& store) {
        Transaction tx(store, false);
        return store.findPrincipal("admin").has_value();
    }
};

TEST_F(StorePool, ManyCommandsShareFewConnections) {
    auto pool = domain(2);
    std::atomic<unsigned> mostOpen{0}, failures{0};
    std::vector<std::thread> sessions;
    for (int s = 0; s < 8; ++s)
        sessions.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                try {
                    DomainStore lent = Domain::borrow(pool);
                    const unsigned open = pool->openConnections();
                    unsigned seen = mostOpen.load();
                    while (open > seen && !mostOpen.compare_exchange_weak(seen, open)) {
                    }
                    if (!lent || !readsAdmin(*lent)) ++failures;
                } catch (const StoreError&) {
                    ++failures;
                }
            }
        });
    for (std::thread& t : sessions) t.join();
    EXPECT_EQ(failures.load(), 0u);
    EXPECT_LE(mostOpen.load(), 2u);
    // Given back, not closed: the next commands find them warm.
    EXPECT_EQ(pool->openConnections(), pool->idleConnections());
    EXPECT_GE(pool->idleConnections(), 1u);
}

TEST_F(StorePool, AGivenBackConnectionIsLentAgain) {
    auto pool = domain(4);
    Store* first = nullptr;
    {
        DomainStore lent = Domain::borrow(pool);
        ASSERT_TRUE(lent && readsAdmin(*lent));
        first = lent.get();
    }
    DomainStore again = Domain::borrow(pool);
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(pool->openConnections(), 1u);
}

TEST_F(StorePool, ABorrowerWaitsForAConnectionGivenBack) {
    auto pool = domain(1);
    DomainStore held = Domain::borrow(pool);
    Store* first = held.get();
    auto waiting = std::async(std::launch::async, [&] { return Domain::borrow(pool).get(); });
    ASSERT_EQ(waiting.wait_for(200ms), std::future_status::timeout) << "lent past the limit";
    held.reset();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), first);  // the one given back, not a new one
    EXPECT_EQ(pool->openConnections(), 1u);
}

TEST_F(StorePool, NoConnectionWithinTheWaitIsStoreBusy) {
    auto pool = domain(2, 300ms);
    DomainStore a = Domain::borrow(pool), b = Domain::borrow(pool);
    const auto start = std::chrono::steady_clock::now();
    try {
        Domain::borrow(pool);
        FAIL() << "a third connection was lent";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.status(), oxstatus::kStoreBusy);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 5s);
    // One coming back is lent again at once.
    a.reset();
    EXPECT_TRUE(Domain::borrow(pool));
}

TEST_F(StorePool, AConnectionThatFailedIsClosedNotLentAgain) {
    struct Case {
        const char* what;
        void (*fault)(Store&);
    };
    const Case cases[] = {
        {"a store failure while lent",
         [](Store& s) {
             Transaction tx(s, false);
             try {
                 s.rollbackTo("never_made");  // no such savepoint: the store fails
             } catch (const StoreError&) {
             }
         }},
        {"a transaction left open", [](Store& s) { s.begin(true); }},
    };
    for (const Case& c : cases) {
        auto pool = domain(2);
        {
            DomainStore lent = Domain::borrow(pool);
            ASSERT_TRUE(lent);
            c.fault(*lent);
        }
        EXPECT_EQ(pool->openConnections(), 0u) << c.what;
        EXPECT_EQ(pool->idleConnections(), 0u) << c.what;
        // A store failure on another thread is none of this connection's.
        DomainStore healthy = Domain::borrow(pool);
        std::thread([] {
            try {
                throw StoreError(oxstatus::kStoreFailure, "elsewhere");
            } catch (const StoreError&) {
            }
        }).join();
        ASSERT_TRUE(healthy && readsAdmin(*healthy)) << c.what;
        healthy.reset();
        EXPECT_EQ(pool->idleConnections(), 1u) << c.what;
    }
}

class StorePoolOnPostgres : public oxmgrd_test::PgTest {};

TEST_F(StorePoolOnPostgres, ALostDatabaseFailsPromptlyAndThePoolRecovers) {
    const std::string location =
        postgresStore(cluster()->conninfo(), cluster()->passwordFile(), "pool_outage");
    Store::open(location, Store::Mode::Create);
    auto pool = std::make_shared<Domain>(location, std::string(), ServerIdentity{"T", "1.0"}, false,
                                         StorePoolLimits{2, 2s});
    auto settingRead = [](Store& s) {
        Transaction tx(s, false);
        return s.setting("never-set").has_value();
    };
    Domain::borrow(pool).reset();  // one warm idle connection
    ASSERT_EQ(pool->idleConnections(), 1u);

    cluster()->stop();
    const auto start = std::chrono::steady_clock::now();
    {
        DomainStore store = Domain::borrow(pool);  // the idle one, whose server is gone
        ASSERT_TRUE(store);
        try {
            settingRead(*store);
            ADD_FAILURE() << "read through a stopped database";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.status(), oxstatus::kStoreConnectionLost) << e.what();
        }
    }
    EXPECT_EQ(pool->openConnections(), 0u);  // closed, not pooled
    try {
        Domain::borrow(pool);
        ADD_FAILURE() << "connected to a stopped database";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.status(), oxstatus::kStoreConnectionLost) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(pool->openConnections(), 0u);

    cluster()->start();
    DomainStore store = Domain::borrow(pool);
    ASSERT_TRUE(store);
    EXPECT_FALSE(settingRead(*store));
    store.reset();
    EXPECT_EQ(pool->idleConnections(), 1u);
}

}  // namespace
