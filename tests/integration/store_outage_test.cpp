// The database behind a served domain goes away and comes back: commands in flight and after fail
// promptly with the lost-connection status (no hang, no crash), logins are refused the same way,
// and once the database runs again the same logged-in context goes on without restarting oxmgrd.
// Skipped on SQLite.
#include "api_support.h"
#include "live_server.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace {

using namespace oxmgrd_it;
using namespace std::chrono_literals;

constexpr unsigned kStoreConnectionLost = 0x15E40090u;
constexpr auto kPrompt = 20s;  // far more than a failing command needs; a hang fails the test

class StoreOutage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPostgres()) GTEST_SKIP() << "the store is a PostgreSQL database (OXADMIN_TEST_STORE=postgresql)";
        ASSERT_TRUE(server.ok()) << server.error();
        conf = server.liveClientConf();
        unsigned status = 0;
        admin = openContext(conf, server.adminUser(), server.adminPassword(), nullptr, status);
        ASSERT_NE(admin, nullptr) << std::hex << status;
    }
    void TearDown() override {
        std::string error;
        if (stopped) {
            EXPECT_TRUE(storeHooks()->startDatabaseServer(error)) << error;
        }
        closeContext(admin);
    }

    void stopDatabase() {
        std::string error;
        ASSERT_TRUE(storeHooks()->stopDatabaseServer(error)) << error;
        stopped = true;
    }
    void startDatabase() {
        std::string error;
        ASSERT_TRUE(storeHooks()->startDatabaseServer(error)) << error;
        stopped = false;
    }

    // call's status, which must come within kPrompt: a server that hangs is killed, so that the
    // call returns and the test fails instead of hanging.
    unsigned within(const std::function<unsigned()>& call) {
        auto answer = std::async(std::launch::async, call);
        if (answer.wait_for(kPrompt) != std::future_status::ready) {
            ADD_FAILURE() << "no answer within " << kPrompt.count() << " s";
            server.crash();
        }
        return answer.get();
    }
    unsigned userGet(const std::string& id) {
        return within([&] {
            oxadmin_user user = nullptr;
            oxadmin_response rsp = nullptr;
            const unsigned code = codeOf(oxadmin_user_get(admin, id.c_str(), &user, &rsp), rsp);
            oxadmin_free(user);
            return code;
        });
    }
    unsigned setDescription(const std::string& id, const std::string& text) {
        return within([&] {
            oxadmin_response rsp = nullptr;
            return codeOf(oxadmin_user_setdescription(admin, id.c_str(), text.c_str(), &rsp), rsp);
        });
    }
    unsigned login() {
        return within([&] {
            unsigned status = 0;
            closeContext(openContext(conf, server.adminUser(), server.adminPassword(), nullptr, status));
            return status;
        });
    }
    bool serverAlive() const { return server.running() && ::kill(server.pid(), 0) == 0; }

    LiveServer server;
    std::string conf;
    oxadmin_context admin = nullptr;
    bool stopped = false;
};

TEST_F(StoreOutage, CommandsFailPromptlyWhileTheDatabaseIsDownAndGoOnOnceItIsBack) {
    const std::string& me = server.adminUser();
    ASSERT_EQ(setDescription(me, "before"), 0u);

    // Writes run back to back while the database stops under them: the one in flight (or the next)
    // fails with the lost connection, promptly.
    std::atomic<bool> failed{false};
    unsigned firstFailure = 0;
    auto writer = std::async(std::launch::async, [&] {
        const auto end = std::chrono::steady_clock::now() + 60s;
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
            const unsigned status = setDescription(me, "write " + std::to_string(i));
            if (status != 0) {
                firstFailure = status;
                failed = true;
                return;
            }
        }
    });
    std::this_thread::sleep_for(300ms);
    stopDatabase();
    ASSERT_EQ(writer.wait_for(kPrompt), std::future_status::ready) << "the writes did not stop failing";
    writer.get();
    ASSERT_TRUE(failed.load());
    EXPECT_EQ(firstFailure, kStoreConnectionLost) << std::hex << firstFailure;

    // Between commands: each one fails the same way, and so does a login; the server lives on.
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(userGet(me), kStoreConnectionLost);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }
    EXPECT_EQ(setDescription(me, "while away"), kStoreConnectionLost);
    EXPECT_EQ(login(), kStoreConnectionLost);
    EXPECT_TRUE(serverAlive());

    // Back on the same data and socket: the same context goes on, and a new login works.
    startDatabase();
    EXPECT_EQ(userGet(me), 0u);
    EXPECT_EQ(setDescription(me, "after"), 0u);
    EXPECT_EQ(login(), 0u);
    EXPECT_TRUE(serverAlive());
    EXPECT_EQ(server.storeNumber("SELECT count(*) FROM principals WHERE description = 'after'"), 1);
}

}  // namespace
