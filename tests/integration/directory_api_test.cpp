// Users, groups and account/password policy through the C API against a live oxmgrd: the main
// paths and refusals of each family, who may do what, the password rules, lockout and the other
// checks of a login, names outside ASCII in a non-UTF-8 code set, and listing a large directory.
#include "api_support.h"
#include "live_server.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace oxmgrd_it;

namespace {

constexpr unsigned kUserExists = 0x14C01259u;
constexpr unsigned kUserUnknown = 0x14C012F7u;
constexpr unsigned kGroupUnknown = 0x14C012F8u;
constexpr unsigned kObjectExists = 0x1005B1CCu;
constexpr unsigned kObjectUnknown = 0x1005B300u;
constexpr unsigned kAlreadyMember = 0x14C0179Eu;
constexpr unsigned kNotAuthorized = 0x15E40002u;
constexpr unsigned kLoginFailed = 0x1354A426u;  // the library's text for the server's 0x1354A420
constexpr unsigned kAccountLocked = 0x15E40016u;
constexpr unsigned kAccountExpired = 0x15E40017u;
constexpr unsigned kPasswordExpired = 0x15E40018u;
constexpr unsigned kOutsideAccessTime = 0x15E40019u;

constexpr const char* kPassword = "Strong-pass-1";

class DirectoryApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new LiveServer;
        ASSERT_TRUE(server_->ok()) << server_->error();
        rvConf_ = server_->liveClientConf();
        oxadmin_response rsp = nullptr;
        ASSERT_EQ(codeOf(login(server_->adminUser(), server_->adminPassword(), &admin_, &rsp), rsp), 0u);
    }
    static void TearDownTestSuite() {
        oxadmin_response rsp = nullptr;
        oxadmin_context_delete(admin_, &rsp);
        oxadmin_free(rsp);
        oxadmin_free(admin_);
        delete server_;
    }

    static oxadmin_boolean login(const std::string& user, const std::string& password, oxadmin_context* ctx,
                                 oxadmin_response* rsp, const char* codeset = "UTF8") {
        return oxadmin_context_create3(user.c_str(), password.c_str(), nullptr, codeset, nullptr, 0, nullptr, nullptr,
                                       rvConf_.c_str(), ctx, rsp);
    }

    // The status of a login (0: it worked; the context is logged out again).
    static unsigned loginStatus(const std::string& user, const std::string& password) {
        oxadmin_context ctx = nullptr;
        oxadmin_response rsp = nullptr;
        const unsigned code = codeOf(login(user, password, &ctx, &rsp), rsp);
        if (ctx) {
            oxadmin_context_delete(ctx, &rsp);
            oxadmin_free(rsp);
            oxadmin_free(ctx);
        }
        return code;
    }

    static unsigned createUser(const std::string& id, const std::string& password = kPassword,
                               const char* group = nullptr, oxadmin_boolean nopwdpolicy = OXADMIN_FALSE) {
        oxadmin_response rsp = nullptr;
        const std::string dn = "cn=" + id + ",o=Default";
        return codeOf(oxadmin_user_create2(admin_, id.c_str(), dn.c_str(), id.c_str(), "Tester", password.c_str(), group,
                                           OXADMIN_FALSE, nopwdpolicy, &rsp),
                      rsp);
    }

    static std::vector<std::string> listUsers(const char* pattern, unsigned maxreturn, bool byDn = false) {
        oxadmin_response rsp = nullptr;
        unsigned count = 0;
        char** items = nullptr;
        const oxadmin_boolean ok = byDn ? oxadmin_user_listbydn(admin_, pattern, maxreturn, &count, &items, &rsp)
                                        : oxadmin_user_list(admin_, pattern, maxreturn, &count, &items, &rsp);
        EXPECT_EQ(codeOf(ok, rsp), 0u) << pattern;
        return take(count, items);
    }

    static LiveServer* server_;
    static std::string rvConf_;
    static oxadmin_context admin_;
};
LiveServer* DirectoryApi::server_ = nullptr;
std::string DirectoryApi::rvConf_;
oxadmin_context DirectoryApi::admin_ = nullptr;

TEST_F(DirectoryApi, UserLifecycleAndRegistryEntries) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_group_create2(admin_, "staff", "cn=staff,o=Default", "staff", nullptr, &rsp), rsp), 0u);
    ASSERT_EQ(createUser("alice", kPassword, "staff"), 0u);

    oxadmin_user user = nullptr;
    ASSERT_EQ(codeOf(oxadmin_user_get(admin_, "ALICE", &user, &rsp), rsp), 0u);  // ids ignore ASCII case
    EXPECT_STREQ(oxadmin_user_getid(user), "alice");
    EXPECT_STREQ(oxadmin_user_getdn(user), "cn=alice,o=Default");
    EXPECT_STREQ(oxadmin_user_getcn(user), "alice");
    EXPECT_STREQ(oxadmin_user_getsn(user), "Tester");
    EXPECT_EQ(oxadmin_user_getaccountvalid(user), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_user_getpasswordvalid(user), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_user_getssouser(user), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_user_getauthmech(user), 0u);
    oxadmin_free(user);

    EXPECT_EQ(codeOf(oxadmin_user_setdescription(admin_, "alice", "Accounts", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_setauthmech(admin_, "alice", 1, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_setssouser(admin_, "alice", OXADMIN_TRUE, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_setpasswordvalid(admin_, "alice", OXADMIN_FALSE, &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_user_getbydn(admin_, "CN=alice,o=Default", &user, &rsp), rsp), 0u);
    EXPECT_STREQ(oxadmin_user_getdescription(user), "Accounts");
    EXPECT_EQ(oxadmin_user_getauthmech(user), 1u);
    EXPECT_EQ(oxadmin_user_getssouser(user), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_user_getpasswordvalid(user), OXADMIN_FALSE);
    oxadmin_free(user);
    EXPECT_EQ(codeOf(oxadmin_user_setpasswordvalid(admin_, "alice", OXADMIN_TRUE, &rsp), rsp), 0u);

    unsigned count = 0;
    char** groups = nullptr;
    ASSERT_EQ(codeOf(oxadmin_user_getmemberships(admin_, "alice", &count, &groups, &rsp), rsp), 0u);
    EXPECT_EQ(take(count, groups), std::vector<std::string>{"staff"});

    // Refusals: a taken id or DN, an unknown group (nothing is made), unknown users.
    EXPECT_EQ(createUser("alice"), kUserExists);
    EXPECT_EQ(codeOf(oxadmin_user_create2(admin_, "alice2", "cn=alice,o=Default", "a", "b", kPassword, nullptr,
                                          OXADMIN_FALSE, OXADMIN_FALSE, &rsp),
                     rsp),
              kObjectExists);
    EXPECT_EQ(createUser("carol", kPassword, "no-such-group"), kGroupUnknown);
    EXPECT_EQ(codeOf(oxadmin_user_get(admin_, "carol", &user, &rsp), rsp), kUserUnknown);
    EXPECT_EQ(user, nullptr);
    EXPECT_EQ(codeOf(oxadmin_user_setdescription(admin_, "nobody", "x", &rsp), rsp), kUserUnknown);
    EXPECT_EQ(codeOf(oxadmin_user_getbydn(admin_, "cn=nobody,o=Default", &user, &rsp), rsp), kUserUnknown);

    // A delete without the registry flag leaves the registry entry: the DN stays taken, the id
    // is free, and an import makes the entry a user again (with its old password).
    EXPECT_EQ(codeOf(oxadmin_user_delete2(admin_, "alice", OXADMIN_FALSE, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_get(admin_, "alice", &user, &rsp), rsp), kUserUnknown);
    EXPECT_EQ(loginStatus("alice", kPassword), kLoginFailed);
    EXPECT_EQ(createUser("alice"), kObjectExists);
    EXPECT_EQ(codeOf(oxadmin_user_import2(admin_, "alicia", "cn=alice,o=Default", "staff", OXADMIN_FALSE, &rsp), rsp),
              0u);
    EXPECT_EQ(loginStatus("alicia", kPassword), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_import2(admin_, "alicia2", "cn=alice,o=Default", nullptr, OXADMIN_FALSE, &rsp), rsp),
              kUserExists);
    // With the registry flag both go: nothing is left to import.
    EXPECT_EQ(codeOf(oxadmin_user_delete2(admin_, "alicia", OXADMIN_TRUE, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_import2(admin_, "alicia", "cn=alice,o=Default", nullptr, OXADMIN_FALSE, &rsp), rsp),
              kObjectUnknown);
    EXPECT_EQ(createUser("alice"), 0u);
}

TEST_F(DirectoryApi, OrdinaryUsersMayOnlyChangeTheirOwnPassword) {
    ASSERT_EQ(createUser("bob"), 0u);
    ASSERT_EQ(createUser("dave"), 0u);
    oxadmin_context bob = nullptr;
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(login("bob", kPassword, &bob, &rsp), rsp), 0u);

    EXPECT_EQ(codeOf(oxadmin_user_setpassword(bob, "BOB", "Bobs-new-pass-2", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_setpassword(bob, "dave", "Daves-new-pass-2", &rsp), rsp), kNotAuthorized);
    EXPECT_EQ(codeOf(oxadmin_user_setdescription(bob, "bob", "mine", &rsp), rsp), kNotAuthorized);
    oxadmin_user user = nullptr;
    EXPECT_EQ(codeOf(oxadmin_user_get(bob, "bob", &user, &rsp), rsp), kNotAuthorized);
    oxadmin_context_delete(bob, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(bob);

    EXPECT_EQ(loginStatus("bob", kPassword), kLoginFailed);
    EXPECT_EQ(loginStatus("bob", "Bobs-new-pass-2"), 0u);
    EXPECT_EQ(loginStatus("dave", kPassword), 0u);
}

TEST_F(DirectoryApi, GroupsAndMembers) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(createUser("erin"), 0u);
    ASSERT_EQ(createUser("frank"), 0u);
    ASSERT_EQ(codeOf(oxadmin_group_create2(admin_, "ops", "cn=ops,o=Default", "Operations", "teams", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_group_create2(admin_, "OPS", "cn=ops2,o=Default", "x", nullptr, &rsp), rsp),
              kObjectExists);
    EXPECT_EQ(codeOf(oxadmin_group_setdescription(admin_, "ops", "On call", &rsp), rsp), 0u);

    oxadmin_group group = nullptr;
    ASSERT_EQ(codeOf(oxadmin_group_getbydn(admin_, "cn=ops,o=Default", &group, &rsp), rsp), 0u);
    EXPECT_STREQ(oxadmin_group_getid(group), "ops");
    EXPECT_STREQ(oxadmin_group_getcn(group), "Operations");
    EXPECT_STREQ(oxadmin_group_getdescription(group), "On call");
    oxadmin_free(group);
    EXPECT_EQ(codeOf(oxadmin_group_get(admin_, "nope", &group, &rsp), rsp), kGroupUnknown);

    const char* both[] = {"erin", "frank"};
    EXPECT_EQ(codeOf(oxadmin_group_addmembers(admin_, "ops", 2, both, &rsp), rsp), 0u);
    const char* again[] = {"erin"};
    EXPECT_EQ(codeOf(oxadmin_group_addmembers(admin_, "ops", 1, again, &rsp), rsp), kAlreadyMember);
    const char* unknown[] = {"nobody"};
    EXPECT_EQ(codeOf(oxadmin_group_addmembers(admin_, "ops", 1, unknown, &rsp), rsp), kUserUnknown);
    EXPECT_EQ(codeOf(oxadmin_group_addmembers(admin_, "nope", 1, again, &rsp), rsp), kGroupUnknown);

    unsigned count = 0;
    char** members = nullptr;
    ASSERT_EQ(codeOf(oxadmin_group_getmembers(admin_, "ops", &count, &members, &rsp), rsp), 0u);
    EXPECT_EQ(take(count, members), (std::vector<std::string>{"erin", "frank"}));
    EXPECT_EQ(codeOf(oxadmin_group_removemembers(admin_, "ops", 1, again, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_group_removemembers(admin_, "ops", 1, again, &rsp), rsp), kObjectUnknown);
    ASSERT_EQ(codeOf(oxadmin_group_getmembers(admin_, "ops", &count, &members, &rsp), rsp), 0u);
    EXPECT_EQ(take(count, members), std::vector<std::string>{"frank"});

    char** ids = nullptr;
    ASSERT_EQ(codeOf(oxadmin_group_list(admin_, "O*", 0, &count, &ids, &rsp), rsp), 0u);
    EXPECT_EQ(take(count, ids), std::vector<std::string>{"ops"});
    ASSERT_EQ(codeOf(oxadmin_group_listbydn(admin_, "cn=*", 2, &count, &ids, &rsp), rsp), 0u);
    EXPECT_EQ(count, 2u);
    take(count, ids);

    // Deleted without its registry entry, the group can be imported again (without members).
    EXPECT_EQ(codeOf(oxadmin_group_delete2(admin_, "ops", OXADMIN_FALSE, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_group_get(admin_, "ops", &group, &rsp), rsp), kGroupUnknown);
    EXPECT_EQ(codeOf(oxadmin_group_import2(admin_, "ops", "cn=ops,o=Default", nullptr, &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_group_getmembers(admin_, "ops", &count, &members, &rsp), rsp), 0u);
    EXPECT_EQ(count, 0u);
    take(count, members);
    EXPECT_EQ(codeOf(oxadmin_group_delete2(admin_, "ops", OXADMIN_TRUE, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_group_import2(admin_, "ops", "cn=ops,o=Default", nullptr, &rsp), rsp), kObjectUnknown);
}

TEST_F(DirectoryApi, PolicyValuesGlobalAndPerUser) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(createUser("gina"), 0u);
    unsigned value = 0, unset = 0;
    EXPECT_EQ(codeOf(oxadmin_context_getminpwdlen(admin_, &value, &unset, &rsp), rsp), 0u);
    EXPECT_EQ(unset, 1u);

    EXPECT_EQ(codeOf(oxadmin_context_setmaxpwdage(admin_, 86400, 0, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_setmaxpwdage(admin_, "gina", 3600, 0, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_context_getmaxpwdage(admin_, &value, &unset, &rsp), rsp), 0u);
    EXPECT_EQ(value, 86400u);
    EXPECT_EQ(unset, 0u);
    EXPECT_EQ(codeOf(oxadmin_user_getmaxpwdage(admin_, "gina", &value, &unset, &rsp), rsp), 0u);
    EXPECT_EQ(value, 3600u);

    unsigned seconds = 0, disable = 0;
    EXPECT_EQ(codeOf(oxadmin_user_setdisabletimeint(admin_, "gina", 0, 1, 0, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_getdisabletimeint(admin_, "gina", &seconds, &disable, &unset, &rsp), rsp), 0u);
    EXPECT_EQ(disable, 1u);
    unsigned days = 0, start = 0, end = 0, reference = 0;
    EXPECT_EQ(codeOf(oxadmin_context_settodaccess(admin_, 0x3E, 480, 1080, 1, 0, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_context_gettodaccess(admin_, &days, &start, &end, &reference, &unset, &rsp), rsp), 0u);
    EXPECT_EQ(days, 0x3Eu);
    EXPECT_EQ(start, 480u);
    EXPECT_EQ(end, 1080u);
    EXPECT_EQ(reference, 1u);

    // Unset removes a level: the user's own value goes, the global one stays.
    EXPECT_EQ(codeOf(oxadmin_user_setmaxpwdage(admin_, "gina", 0, 1, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_getmaxpwdage(admin_, "gina", &value, &unset, &rsp), rsp), 0u);
    EXPECT_EQ(unset, 1u);
    EXPECT_EQ(codeOf(oxadmin_context_setmaxpwdage(admin_, 0, 1, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_context_settodaccess(admin_, 0, 0, 0, 0, 1, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_setdisabletimeint(admin_, "gina", 0, 0, 1, &rsp), rsp), 0u);

    EXPECT_EQ(codeOf(oxadmin_user_setminpwdlen(admin_, "nobody", 8, 0, &rsp), rsp), kUserUnknown);
}

TEST_F(DirectoryApi, PasswordRulesRefuseWeakPasswords) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_context_setminpwdlen(admin_, 10, 0, &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_context_setminpwdalphas(admin_, 3, 0, &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_context_setminpwdnonalphas(admin_, 2, 0, &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_context_setmaxpwdrepchars(admin_, 3, 0, &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_context_setpwdspaces(admin_, 0, 0, &rsp), rsp), 0u);

    struct Case {
        const char* password;
        unsigned status;
    } cases[] = {
        {"Short-1", 0x15E40010u},          {"1234567890-+", 0x15E40011u}, {"Letters-only", 0x15E40012u},
        {"aaaa-1234-bcd", 0x15E40013u},    {"Has spaces 12", 0x15E40015u}, {"Good-pass-12", 0u},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "weak" + std::to_string(n++);
        EXPECT_EQ(createUser(id, c.password), c.status) << c.password;
    }
    // nopwdpolicy exempts a new user's password, not later changes.
    ASSERT_EQ(createUser("henry", "x", nullptr, OXADMIN_TRUE), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_setpassword(admin_, "henry", "Short-1", &rsp), rsp), 0x15E40010u);
    // The user's own value wins over the global one.
    ASSERT_EQ(codeOf(oxadmin_user_setminpwdlen(admin_, "henry", 4, 0, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_user_setpassword(admin_, "henry", "Short-1", &rsp), rsp), 0u);
    EXPECT_EQ(loginStatus("henry", "Short-1"), 0u);

    for (auto unset : {oxadmin_context_setminpwdlen, oxadmin_context_setminpwdalphas, oxadmin_context_setminpwdnonalphas,
                       oxadmin_context_setmaxpwdrepchars, oxadmin_context_setpwdspaces})
        EXPECT_EQ(codeOf(unset(admin_, 1, 1, &rsp), rsp), 0u);  // the length is checked even when unset
    EXPECT_EQ(createUser("weak-after", "x"), 0u);
}

TEST_F(DirectoryApi, LockoutAfterFailedLoginsAndItsEnd) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(createUser("ivan"), 0u);
    ASSERT_EQ(codeOf(oxadmin_user_setmaxlgnfails(admin_, "ivan", 2, 0, &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_user_setdisabletimeint(admin_, "ivan", 5, 0, 0, &rsp), rsp), 0u);

    EXPECT_EQ(loginStatus("ivan", "wrong-1"), kLoginFailed);
    const auto beforeLock = std::chrono::steady_clock::now();
    EXPECT_EQ(loginStatus("ivan", "wrong-2"), kLoginFailed);
    // Locked: the right password is not even tried. The lock began after beforeLock; a login
    // answered within its 5 s must find it (a loaded machine may take longer: then it has ended).
    const unsigned third = loginStatus("ivan", kPassword);
    if (std::chrono::steady_clock::now() - beforeLock < std::chrono::seconds(5)) {
        EXPECT_EQ(third, kAccountLocked);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5100));
    EXPECT_EQ(loginStatus("ivan", kPassword), 0u);
    // A success resets the count: one more failure does not lock.
    EXPECT_EQ(loginStatus("ivan", "wrong-3"), kLoginFailed);
    EXPECT_EQ(loginStatus("ivan", kPassword), 0u);

    // Disable interval "0": locked until an administrator enables the account again.
    ASSERT_EQ(codeOf(oxadmin_user_setdisabletimeint(admin_, "ivan", 0, 1, 0, &rsp), rsp), 0u);
    EXPECT_EQ(loginStatus("ivan", "wrong-4"), kLoginFailed);
    EXPECT_EQ(loginStatus("ivan", "wrong-5"), kLoginFailed);
    EXPECT_EQ(loginStatus("ivan", kPassword), kAccountLocked);
    ASSERT_EQ(codeOf(oxadmin_user_setaccountvalid(admin_, "ivan", OXADMIN_TRUE, &rsp), rsp), 0u);
    EXPECT_EQ(loginStatus("ivan", kPassword), 0u);

    // The log tells the refusals apart; the client saw only the statuses.
    const std::string log = server_->logOnce([](const std::string& text) {
        // The last event: ivan's login after the account was made valid again.
        const std::size_t locked = text.rfind("reason=account-locked");
        return locked != std::string::npos && text.find("bind user=ivan peer=", locked) != std::string::npos;
    });
    EXPECT_NE(log.find("bind user=ivan peer="), std::string::npos);
    EXPECT_NE(log.find("reason=wrong-password locked"), std::string::npos);
    EXPECT_NE(log.find("reason=account-locked"), std::string::npos);
    EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_F(DirectoryApi, LoginChecksAfterTheRightPassword) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(createUser("judy"), 0u);
    ASSERT_EQ(createUser("kim"), 0u);

    // A disabled account looks like a wrong password; the other refusals have their own status.
    ASSERT_EQ(codeOf(oxadmin_user_setaccountvalid(admin_, "judy", OXADMIN_FALSE, &rsp), rsp), 0u);
    EXPECT_EQ(loginStatus("judy", kPassword), kLoginFailed);
    EXPECT_EQ(loginStatus("no-such-user", kPassword), kLoginFailed);
    ASSERT_EQ(codeOf(oxadmin_user_setaccountvalid(admin_, "judy", OXADMIN_TRUE, &rsp), rsp), 0u);

    ASSERT_EQ(codeOf(oxadmin_user_setpasswordvalid(admin_, "judy", OXADMIN_FALSE, &rsp), rsp), 0u);
    EXPECT_EQ(loginStatus("judy", kPassword), kPasswordExpired);
    EXPECT_EQ(loginStatus("judy", "wrong"), kLoginFailed);  // nothing is told without the password
    ASSERT_EQ(codeOf(oxadmin_user_setpasswordvalid(admin_, "judy", OXADMIN_TRUE, &rsp), rsp), 0u);

    // A window on no day at all, then one on every day, all day.
    ASSERT_EQ(codeOf(oxadmin_user_settodaccess(admin_, "judy", 0, 0, 1439, 1, 0, &rsp), rsp), 0u);
    EXPECT_EQ(loginStatus("judy", kPassword), kOutsideAccessTime);
    ASSERT_EQ(codeOf(oxadmin_user_settodaccess(admin_, "judy", 0x7F, 0, 1439, 0, 0, &rsp), rsp), 0u);
    EXPECT_EQ(loginStatus("judy", kPassword), 0u);

    const auto soon = static_cast<unsigned>(std::time(nullptr)) + 1;
    ASSERT_EQ(codeOf(oxadmin_user_setaccexpdate(admin_, "kim", soon, 0, 0, &rsp), rsp), 0u);
    // The age window must outlast one password change plus one login, each a slow hash (seconds
    // under the sanitizers), or the new password would expire before it is tried.
    ASSERT_EQ(codeOf(oxadmin_user_setmaxpwdage(admin_, "judy", 5, 0, &rsp), rsp), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(5100));
    EXPECT_EQ(loginStatus("kim", kPassword), kAccountExpired);
    EXPECT_EQ(loginStatus("judy", kPassword), kPasswordExpired);
    ASSERT_EQ(codeOf(oxadmin_user_setpassword(admin_, "judy", "Judys-new-pass-3", &rsp), rsp), 0u);
    EXPECT_EQ(loginStatus("judy", "Judys-new-pass-3"), 0u);
}

TEST_F(DirectoryApi, NamesOutsideAsciiInTheLocalCodeSet) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr) << "the locale de_DE.ISO-8859-1 is missing";
    oxadmin_context local = nullptr;
    oxadmin_response rsp = nullptr;
    const std::string id = "m\xFCller";  // "müller" in ISO-8859-1
    const std::string dn = "cn=" + id + ",o=Default";
    EXPECT_EQ(codeOf(login(server_->adminUser(), server_->adminPassword(), &local, &rsp, "local"), rsp), 0u);
    if (local) {
        EXPECT_EQ(codeOf(oxadmin_user_create2(local, id.c_str(), dn.c_str(), id.c_str(), "M\xFCller", kPassword, nullptr,
                                              OXADMIN_FALSE, OXADMIN_FALSE, &rsp),
                         rsp),
                  0u);
        unsigned count = 0;
        char** ids = nullptr;
        EXPECT_EQ(codeOf(oxadmin_user_list(local, "m\xFC*", 0, &count, &ids, &rsp), rsp), 0u);
        EXPECT_EQ(take(count, ids), std::vector<std::string>{id});
        oxadmin_user user = nullptr;
        EXPECT_EQ(codeOf(oxadmin_user_get(local, id.c_str(), &user, &rsp), rsp), 0u);
        EXPECT_STREQ(oxadmin_user_getsn(user), "M\xFCller");
        oxadmin_free(user);
        oxadmin_context_delete(local, &rsp);
        oxadmin_free(rsp);
        oxadmin_free(local);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    // Stored as UTF-8: a UTF-8 context sees the same user.
    EXPECT_EQ(listUsers("m\xC3\xBC*", 0), std::vector<std::string>{"m\xC3\xBCller"});
}

TEST_F(DirectoryApi, ListingTenThousandUsers) {
    ASSERT_EQ(server_->addUsersWithoutPasswords("bulk", 10000), 0);
    EXPECT_EQ(listUsers("bulk*", 0).size(), 10000u);       // 0: the server's limit, above 10,000
    EXPECT_EQ(listUsers("BULK*", 25).size(), 25u);          // case-insensitive, at most maxreturn
    EXPECT_EQ(listUsers("*,o=default", 40, true).size(), 40u);
    EXPECT_EQ(listUsers("bulk1000*", 0), (std::vector<std::string>{"bulk1000", "bulk10000"}));
    EXPECT_EQ(listUsers("bulk*99", 0).size(), 100u);  // bulk99, bulk199 .. bulk9999
    // Only '*' is a wildcard: LIKE's own characters stand for themselves.
    EXPECT_TRUE(listUsers("bulk_", 0).empty());
    EXPECT_TRUE(listUsers("%", 0).empty());
    // Users without a password cannot log in until an administrator gives them one.
    EXPECT_EQ(loginStatus("bulk7", ""), kLoginFailed);
}

}  // namespace

namespace {

// Writes from several contexts at once: every one is acknowledged only after a synced commit
// (the server's counters: no commit without a sync, no more commits than writes), several may
// share one, a refused write counts only for its audit record, and each context's last value
// reads back.
TEST_F(DirectoryApi, ConcurrentWritesAreEachSyncedBeforeTheirReply) {
    constexpr int kContexts = 4, kWrites = 15;
    for (int i = 0; i < kContexts; ++i) ASSERT_EQ(createUser("writer" + std::to_string(i)), 0u);
    const char* counters[] = {"store-syncs", "store-writes", "store-commits"};
    auto counts = [&] { return serverTask(admin_, "stats", {counters[0], counters[1], counters[2]}); };
    // What asking for the counters itself writes (nothing, or its own audit record).
    const TaskResult first = counts();
    const TaskResult before = counts();
    ASSERT_EQ(before.status, 0u);
    const unsigned long ownWrites = before.number("store-writes") - first.number("store-writes");
    ASSERT_NE(before.number("store-syncs"), ~0ul);

    std::vector<std::thread> writers;
    std::vector<unsigned> failures(kContexts, 0);
    for (int i = 0; i < kContexts; ++i)
        writers.emplace_back([&, i] {
            oxadmin_context ctx = nullptr;
            oxadmin_response rsp = nullptr;
            if (codeOf(login(server_->adminUser(), server_->adminPassword(), &ctx, &rsp), rsp) != 0) {
                failures[static_cast<std::size_t>(i)] = kWrites;
                return;
            }
            const std::string user = "writer" + std::to_string(i);
            for (int n = 1; n <= kWrites; ++n) {
                const std::string value = "value " + std::to_string(n);
                if (codeOf(oxadmin_user_setdescription(ctx, user.c_str(), value.c_str(), &rsp), rsp) != 0)
                    ++failures[static_cast<std::size_t>(i)];
            }
            closeContext(ctx);
        });
    for (std::thread& t : writers) t.join();
    oxadmin_response rsp = nullptr;
    EXPECT_EQ(codeOf(oxadmin_user_setdescription(admin_, "nobody-here", "x", &rsp), rsp), kUserUnknown);
    const TaskResult after = counts();

    for (int i = 0; i < kContexts; ++i) {
        EXPECT_EQ(failures[static_cast<std::size_t>(i)], 0u) << i;
        oxadmin_user user = nullptr;
        ASSERT_EQ(codeOf(oxadmin_user_get(admin_, ("writer" + std::to_string(i)).c_str(), &user, &rsp), rsp), 0u);
        EXPECT_STREQ(oxadmin_user_getdescription(user), ("value " + std::to_string(kWrites)).c_str());
        oxadmin_free(user);
    }
    const unsigned long writes = after.number("store-writes") - before.number("store-writes");
    const unsigned long commits = after.number("store-commits") - before.number("store-commits");
    const unsigned long syncs = after.number("store-syncs") - before.number("store-syncs");
    // The refused write is undone; its audit record is kept (and synced).
    EXPECT_EQ(writes, static_cast<unsigned long>(kContexts * kWrites) + ownWrites + 1);
    EXPECT_GE(commits, 1u);
    EXPECT_LE(commits, writes);
    // On PostgreSQL the database has flushed a commit before it answers (synchronous_commit): the
    // server syncs no file of its own.
    if (!onPostgres()) {
        EXPECT_GE(syncs, commits) << "a commit acknowledged without a sync";
    }
}

// A password hash, slow by design, is made before the write transaction: another session's write
// is not held back while a user is created (with the hash inside the transaction, that write
// would wait for the create's commit and finish after it).
TEST(PasswordHashing, HoldsNoOtherWriteBack) {
    LiveServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    ASSERT_EQ(server.stop(), 0);
    std::ofstream(server.dataDir() + "/oxmgrd.conf", std::ios::app) << "password-hash-iterations = 4000000\n";
    ASSERT_TRUE(server.restart()) << server.error();
    const std::string conf = server.liveClientConf();
    unsigned status = 0;
    oxadmin_context creator = openContext(conf, server.adminUser(), server.adminPassword(), nullptr, status);
    oxadmin_context writer = openContext(conf, server.adminUser(), server.adminPassword(), nullptr, status);
    ASSERT_TRUE(creator && writer) << status;

    std::atomic<bool> created{false};
    unsigned createStatus = ~0u;
    std::thread create([&] {
        oxadmin_response rsp = nullptr;
        createStatus = codeOf(oxadmin_user_create2(creator, "slowhash", "cn=slowhash,o=Default", "s", "h", kPassword,
                                                   nullptr, OXADMIN_FALSE, OXADMIN_FALSE, &rsp),
                              rsp);
        created = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the create is hashing by now
    oxadmin_response rsp = nullptr;
    EXPECT_EQ(codeOf(oxadmin_user_setdescription(writer, server.adminUser().c_str(), "written meanwhile", &rsp), rsp),
              0u);
    EXPECT_FALSE(created) << "the write waited for the password hash";
    create.join();
    ASSERT_EQ(createStatus, 0u);

    // The hash made ahead is the one stored: the new user logs in with that password.
    oxadmin_context user = openContext(conf, "slowhash", kPassword, nullptr, status);
    EXPECT_NE(user, nullptr) << status;
    if (user) closeContext(user);
    closeContext(writer);
    closeContext(creator);
}

}  // namespace
