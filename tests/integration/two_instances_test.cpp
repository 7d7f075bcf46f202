// Two oxmgrd processes on different ports over one PostgreSQL database serve one domain: what is
// written through one is read through the other, failed logins count across both, and whole-ACL
// rewrites through both at once lose no change (the stale one is refused). Skipped on SQLite,
// whose store one server owns.
#include "api_support.h"
#include "live_server.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace oxmgrd_it;

constexpr unsigned kRecordChanged = 0x15E40020u;
constexpr unsigned kLoginFailed = 0x1354A426u;  // the library's text for the server's 0x1354A420
constexpr unsigned kAccountLocked = 0x15E40016u;
constexpr const char* kPassword = "Shared-pass-4821";

class TwoInstances : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onPostgres()) GTEST_SKIP() << "two instances share a PostgreSQL store (OXADMIN_TEST_STORE=postgresql)";
        first_ = std::make_unique<LiveServer>();
        ASSERT_TRUE(first_->ok()) << first_->error();
        second_ = std::make_unique<LiveServer>(LiveServer::SameStoreAs{*first_});
        ASSERT_TRUE(second_->ok()) << second_->error();
        ASSERT_NE(first_->port(), second_->port());
        confs_[0] = first_->liveClientConf();
        confs_[1] = second_->liveClientConf();
        for (int i = 0; i < 2; ++i) {
            unsigned status = 0;
            admins_[i] = openContext(confs_[i], first_->adminUser(), first_->adminPassword(), nullptr, status);
            ASSERT_NE(admins_[i], nullptr) << "instance " << i << std::hex << " status " << status;
        }
    }
    void TearDown() override {
        for (oxadmin_context& ctx : admins_) closeContext(ctx);
    }

    unsigned createUser(int via, const std::string& id) {
        oxadmin_response rsp = nullptr;
        const std::string dn = "cn=" + id + ",o=Default";
        return codeOf(oxadmin_user_create2(admins_[via], id.c_str(), dn.c_str(), id.c_str(), id.c_str(), kPassword,
                                           nullptr, OXADMIN_TRUE, OXADMIN_FALSE, &rsp),
                      rsp);
    }
    unsigned loginStatus(int via, const std::string& user, const std::string& password) {
        unsigned status = 0;
        closeContext(openContext(confs_[via], user, password, nullptr, status));
        return status;
    }

    std::unique_ptr<LiveServer> first_, second_;
    std::string confs_[2];
    oxadmin_context admins_[2] = {nullptr, nullptr};
};

TEST_F(TwoInstances, AWriteThroughOneIsReadThroughTheOther) {
    for (int via : {0, 1}) {
        const std::string id = "written" + std::to_string(via);
        ASSERT_EQ(createUser(via, id), 0u);
        oxadmin_response rsp = nullptr;
        ASSERT_EQ(codeOf(oxadmin_user_setdescription(admins_[via], id.c_str(), "second", &rsp), rsp), 0u);
        oxadmin_user user = nullptr;
        ASSERT_EQ(codeOf(oxadmin_user_get(admins_[1 - via], id.c_str(), &user, &rsp), rsp), 0u) << id;
        EXPECT_STREQ(oxadmin_user_getdescription(user), "second");
        oxadmin_free(user);
        EXPECT_EQ(loginStatus(1 - via, id, kPassword), 0u) << id;
    }
}

TEST_F(TwoInstances, FailedLoginsCountAcrossInstances) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(createUser(0, "mallory"), 0u);
    ASSERT_EQ(codeOf(oxadmin_user_setmaxlgnfails(admins_[0], "mallory", 3, 0, &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_user_setdisabletimeint(admins_[0], "mallory", 0, 1, 0, &rsp), rsp), 0u);
    // Three failures spread over both: either alone saw fewer than the limit.
    for (int via : {0, 1, 0}) EXPECT_EQ(loginStatus(via, "mallory", "wrong-guess-1"), kLoginFailed) << via;
    for (int via : {0, 1}) EXPECT_EQ(loginStatus(via, "mallory", kPassword), kAccountLocked) << via;
    // Enabled again through the other instance: both let the user in.
    ASSERT_EQ(codeOf(oxadmin_user_setaccountvalid(admins_[1], "mallory", OXADMIN_TRUE, &rsp), rsp), 0u);
    for (int via : {0, 1}) EXPECT_EQ(loginStatus(via, "mallory", kPassword), 0u) << via;
}

// Each instance's writer adds entries of its own to one ACL, read and written back whole, at
// the same time. A rewrite from a stale read must be refused: every entry whose write was
// accepted is in the ACL at the end, and every other write was refused as stale.
TEST_F(TwoInstances, ConcurrentAclRewritesLoseNoChange) {
    constexpr int kEach = 12;
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_acl_create(admins_[0], "shared", &rsp), rsp), 0u);
    for (int via : {0, 1})
        for (int n = 0; n < kEach; ++n)
            ASSERT_EQ(createUser(via, "w" + std::to_string(via) + "_" + std::to_string(n)), 0u);

    std::vector<std::string> accepted[2];
    std::vector<unsigned> refused[2];
    std::vector<std::thread> writers;
    for (int via : {0, 1})
        writers.emplace_back([&, via] {
            unsigned status = 0;
            oxadmin_context ctx =
                openContext(confs_[via], first_->adminUser(), first_->adminPassword(), nullptr, status);
            if (!ctx) {
                refused[via].push_back(status);
                return;
            }
            for (int n = 0; n < kEach; ++n) {
                const std::string user = "w" + std::to_string(via) + "_" + std::to_string(n);
                oxadmin_response r = nullptr;
                const unsigned code = codeOf(oxadmin_acl_setuser(ctx, "shared", user.c_str(), "T", &r), r);
                if (code == 0)
                    accepted[via].push_back(user);
                else
                    refused[via].push_back(code);
            }
            closeContext(ctx);
        });
    for (std::thread& t : writers) t.join();

    for (int via : {0, 1})
        for (unsigned code : refused[via]) EXPECT_EQ(code, kRecordChanged) << "instance " << via;
    oxadmin_acl acl = nullptr;
    ASSERT_EQ(codeOf(oxadmin_acl_get(admins_[1], "shared", &acl, &rsp), rsp), 0u);
    unsigned count = 0;
    char** users = nullptr;
    ASSERT_EQ(oxadmin_acl_listusers(acl, &count, &users), OXADMIN_TRUE);
    const std::vector<std::string> listed = take(count, users);
    oxadmin_free(acl);
    std::set<std::string> want(accepted[0].begin(), accepted[0].end());
    want.insert(accepted[1].begin(), accepted[1].end());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), want);
    // Which writer wins each race is the scheduler's choice; a write always lands.
    EXPECT_FALSE(accepted[0].empty() && accepted[1].empty());
}

}  // namespace
