// A domain moves to the other store with `oxmgrd store copy --use` (SQLite to PostgreSQL, or back
// when the suite runs on PostgreSQL) and is served from it: its users, policy and secure domains
// come along, new records take fresh ids, and nothing is ever written over.
#include "api_support.h"
#include "live_server.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace oxmgrd_it;

constexpr const char* kPassword = "Mover-pass-4821";

unsigned createUser(oxadmin_context ctx, const std::string& id) {
    oxadmin_response rsp = nullptr;
    const std::string dn = "cn=" + id + ",o=Default";
    return codeOf(oxadmin_user_create2(ctx, id.c_str(), dn.c_str(), id.c_str(), id.c_str(), kPassword, nullptr,
                                       OXADMIN_FALSE, OXADMIN_FALSE, &rsp),
                  rsp);
}

std::string userEntry(oxadmin_context ctx, const char* acl, const char* user) {
    oxadmin_acl handle = nullptr;
    oxadmin_response rsp = nullptr;
    if (codeOf(oxadmin_acl_get(ctx, acl, &handle, &rsp), rsp) != 0) return "(no acl)";
    char* perms = oxadmin_acl_getuser(handle, user);
    std::string out = perms ? perms : "(no entry)";
    oxadmin_free(perms);
    oxadmin_free(handle);
    return out;
}

TEST(StoreCopy, ADomainMovesToTheOtherStoreAndIsServedFromIt) {
    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    unsigned status = 0;
    oxadmin_context admin =
        openContext(server.liveClientConf(), server.adminUser(), server.adminPassword(), nullptr, status);
    ASSERT_NE(admin, nullptr) << std::hex << status;
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(createUser(admin, "mover"), 0u);
    ASSERT_EQ(codeOf(oxadmin_acl_create(admin, "moved", &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_acl_setuser(admin, "moved", "mover", "Tr", &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_domain_create(admin, "Branch", "branchadm", "Branch-pass-7731", nullptr, &rsp), rsp), 0u);
    closeContext(admin);

    const std::vector<std::string> copy{"store", "copy", "--data", server.dataDir()};
    auto with = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    ToolRun running = runOxmgrd(with(copy, {"--to", "sqlite"}));
    EXPECT_EQ(running.exitStatus, 1) << running.output;
    EXPECT_NE(running.output.find("stop the server first"), std::string::npos) << running.output;
    ASSERT_EQ(server.stop(), 0);

    // From store.db to a fresh database, or from the suite's database to store.db.
    std::string database, error;
    std::vector<std::string> target{"--to", "sqlite"}, back;
    if (!onPostgres()) {
        std::vector<std::string> init;
        ASSERT_TRUE(storeHooks()->makeDatabase(database, init, error)) << error;
        target = {"--to", init[1], "--store-password-file", init[3]};
        back = {"--to", "sqlite"};
    } else {
        const std::string conf = server.readFile(server.dataDir() + "/oxmgrd.conf");
        const auto value = [&](const std::string& key) {
            const std::size_t at = conf.find("\n" + key + " = ") + key.size() + 4;
            return conf.substr(at, conf.find('\n', at) - at);
        };
        back = {"--to", value("store"), "--store-password-file", value("store-password-file")};
    }
    const ToolRun moved = runOxmgrd(with(with(copy, target), {"--use"}));
    ASSERT_EQ(moved.exitStatus, 0) << moved.output;
    EXPECT_NE(moved.output.find("management store copied to"), std::string::npos) << moved.output;
    EXPECT_NE(moved.output.find("domain Branch copied to"), std::string::npos) << moved.output;
    const ToolRun check = runOxmgrd({"check", "--data", server.dataDir()});
    EXPECT_EQ(check.exitStatus, 0) << check.output;
    std::size_t stores = 0;
    for (std::size_t at = 0; (at = check.output.find("integrity ok", at)) != std::string::npos; ++at) ++stores;
    EXPECT_EQ(stores, 2u) << check.output;
    // The store it came from is still there: moving back over it is refused.
    const ToolRun over = runOxmgrd(with(copy, back));
    EXPECT_EQ(over.exitStatus, 1) << over.output;
    EXPECT_NE(over.output.find("move it aside first"), std::string::npos) << over.output;

    ASSERT_TRUE(server.restart()) << server.error();
    admin = openContext(server.liveClientConf(), server.adminUser(), server.adminPassword(), nullptr, status);
    ASSERT_NE(admin, nullptr) << std::hex << status;
    EXPECT_EQ(userEntry(admin, "moved", "mover"), "Tr");
    EXPECT_EQ(createUser(admin, "after-move"), 0u);
    ASSERT_EQ(codeOf(oxadmin_acl_create(admin, "made-after", &rsp), rsp), 0u);
    closeContext(admin);
    struct Login {
        const char *user, *password, *domain;
    };
    for (const Login& l : {Login{"mover", kPassword, nullptr}, Login{"after-move", kPassword, nullptr},
                           Login{"branchadm", "Branch-pass-7731", "Branch"}}) {
        oxadmin_context ctx = openContext(server.liveClientConf(), l.user, l.password, l.domain, status);
        EXPECT_NE(ctx, nullptr) << l.user << std::hex << " status " << status;
        closeContext(ctx);
    }

    server.stop();
    if (!database.empty()) storeHooks()->dropDatabase(database);
}

}  // namespace
