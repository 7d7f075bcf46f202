// ACLs, protected object policies, authorization rules and actions through the C API against a
// live oxmgrd: the main paths and refusals of each family, read-modify-write of whole records, the
// IP table in both its forms, and two administrators changing one ACL at once.
#include "api_support.h"
#include "live_server.h"

#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace oxmgrd_it;

namespace {

constexpr unsigned kInvalidArgument = 0x1005B38Au;
constexpr unsigned kObjectExists = 0x1005B1CCu;
constexpr unsigned kUserUnknown = 0x14C012F7u;
constexpr unsigned kAclUnknown = 0x14C01431u;
constexpr unsigned kAclExists = 0x14C01432u;
constexpr unsigned kPopUnknown = 0x14C01434u;
constexpr unsigned kRuleUnknown = 0x14C01436u;
constexpr unsigned kNotAuthorized = 0x15E40002u;
constexpr unsigned kRecordChanged = 0x15E40020u;
constexpr unsigned kPermissionInvalid = 0x15E40022u;
constexpr unsigned kActionInUse = 0x15E40024u;
constexpr unsigned kPrimaryGroupFixed = 0x15E40025u;
constexpr unsigned kRuleInvalid = 0x15E40026u;

class AuthzApi : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every test shares one server, one administrator context,
    // the three users and the group; objects a test creates stay for later tests, which is why
    // each test uses its own names.
    static void SetUpTestSuite() {
        server_ = new LiveServer;
        ASSERT_TRUE(server_->ok()) << server_->error();
        // Must be set before the first login, because login builds every context from rvConf_.
        rvConf_ = server_->liveClientConf();
        admin_ = login(server_->adminUser(), server_->adminPassword());
        ASSERT_NE(admin_, nullptr);
        oxadmin_response rsp = nullptr;
        // alice and bob become ACL entries in later tests; carol is the ordinary user who, in
        // AclRefusals, is refused policy changes.
        for (const char* user : {"alice", "bob", "carol"}) {
            const std::string dn = std::string("cn=") + user + ",o=Default";
            ASSERT_EQ(codeOf(oxadmin_user_create2(admin_, user, dn.c_str(), user, "Tester", "Strong-pass-1", nullptr,
                                                  OXADMIN_FALSE, OXADMIN_FALSE, &rsp),
                             rsp),
                      0u);
        }
        // The group "staff" is the group entry in ACL tests and the group granted the printing
        // action in ActionsAndGroups.
        ASSERT_EQ(codeOf(oxadmin_group_create2(admin_, "staff", "cn=staff,o=Default", "staff", nullptr, &rsp), rsp),
                  0u);
    }
    static void TearDownTestSuite() {
        // The context is closed before the server it talks to is deleted.
        logout(admin_);
        delete server_;
    }

    // The context is returned even when the login fails; a wrong status is reported with the user
    // id, and callers stop on a null context with ASSERT_NE.
    static oxadmin_context login(const std::string& user, const std::string& password) {
        unsigned status = 0;
        oxadmin_context ctx = openContext(rvConf_, user, password, nullptr, status);
        EXPECT_EQ(status, 0u) << user;
        return ctx;
    }
    static void logout(oxadmin_context ctx) { closeContext(ctx); }

    // The ACL is read through admin_ and the caller frees the handle with oxadmin_free; acl starts
    // null, so a failed read hands back nullptr.
    static oxadmin_acl getAcl(const char* name) {
        oxadmin_acl acl = nullptr;
        oxadmin_response rsp = nullptr;
        EXPECT_EQ(codeOf(oxadmin_acl_get(admin_, name, &acl, &rsp), rsp), 0u) << name;
        return acl;
    }
    static oxadmin_pop getPop(const char* name) {
        oxadmin_pop pop = nullptr;
        oxadmin_response rsp = nullptr;
        EXPECT_EQ(codeOf(oxadmin_pop_get(admin_, name, &pop, &rsp), rsp), 0u) << name;
        return pop;
    }
    // Takes ownership of a library string and frees it; a null pointer becomes "(none)", so a
    // missing entry is told apart from an entry with no permissions, which reads back as "".
    static std::string copy(char* text) {
        std::string out = text ? text : "(none)";
        oxadmin_free(text);
        return out;
    }
    // The ids keep the order the ACL stores them in, and tests compare that order, as with {"bob",
    // "alice"} after alice is set again.
    static std::vector<std::string> users(oxadmin_acl acl) {
        unsigned count = 0;
        char** ids = nullptr;
        EXPECT_EQ(oxadmin_acl_listusers(acl, &count, &ids), OXADMIN_TRUE);
        // The array is sized for every entry; only count slots are filled.
        std::vector<std::string> out;
        for (unsigned i = 0; i < count; ++i) {
            out.emplace_back(ids[i]);
            oxadmin_free(ids[i]);
        }
        oxadmin_free(ids);
        return out;
    }

    static LiveServer* server_;
    static std::string rvConf_;
    static oxadmin_context admin_;
};
// Out-of-class definitions of the statics shared by every test of the suite.
LiveServer* AuthzApi::server_ = nullptr;
std::string AuthzApi::rvConf_;
oxadmin_context AuthzApi::admin_ = nullptr;

TEST_F(AuthzApi, AclEntriesAreReadModifiedAndWrittenWhole) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_acl_create(admin_, "docs", &rsp), rsp), 0u);
    // "DOCS" is refused as existing, so ACL names compare without regard to case, while entry ids
    // compare byte for byte.
    EXPECT_EQ(codeOf(oxadmin_acl_create(admin_, "DOCS", &rsp), rsp), kAclExists);

    EXPECT_EQ(codeOf(oxadmin_acl_setdescription(admin_, "docs", "Documents", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_acl_setuser(admin_, "docs", "alice", "Tr", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_acl_setuser(admin_, "docs", "bob", "T", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_acl_setgroup(admin_, "docs", "staff", "Trx", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_acl_setanyother(admin_, "docs", "T", &rsp), rsp), 0u);
    // An empty permission string still makes an unauthenticated entry; it reads back as "" until
    // removeunauth makes it "(none)".
    EXPECT_EQ(codeOf(oxadmin_acl_setunauth(admin_, "docs", "", &rsp), rsp), 0u);
    // Taken while alice still has "Tr", so the later check on this handle shows it does not follow
    // the change.
    oxadmin_acl before = getAcl("docs");
    // Setting alice again replaces her entry and moves it to the end.
    EXPECT_EQ(codeOf(oxadmin_acl_setuser(admin_, "docs", "alice", "Trxm", &rsp), rsp), 0u);

    oxadmin_acl acl = getAcl("docs");
    ASSERT_NE(acl, nullptr);
    EXPECT_STREQ(oxadmin_acl_getid(acl), "docs");
    EXPECT_STREQ(oxadmin_acl_getdescription(acl), "Documents");
    EXPECT_EQ(users(acl), (std::vector<std::string>{"bob", "alice"}));
    EXPECT_EQ(copy(oxadmin_acl_getuser(acl, "alice")), "Trxm");
    EXPECT_EQ(copy(oxadmin_acl_getuser(acl, "ALICE")), "(none)");  // entry ids compare byte for byte
    EXPECT_EQ(copy(oxadmin_acl_getgroup(acl, "staff")), "Trx");
    EXPECT_EQ(copy(oxadmin_acl_getuser(acl, "staff")), "(none)");  // a group entry is not a user entry
    EXPECT_EQ(copy(oxadmin_acl_getanyother(acl)), "T");
    EXPECT_EQ(copy(oxadmin_acl_getunauth(acl)), "");
    // The handle taken before the change is a snapshot.
    EXPECT_EQ(copy(oxadmin_acl_getuser(before, "alice")), "Tr");
    oxadmin_free(before);
    oxadmin_free(acl);

    // Removing entries, including one that is not there.
    EXPECT_EQ(codeOf(oxadmin_acl_removeuser(admin_, "docs", "bob", &rsp), rsp), 0u);
    // Removing bob a second time still answers 0: removing an absent entry is not a refusal.
    EXPECT_EQ(codeOf(oxadmin_acl_removeuser(admin_, "docs", "bob", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_acl_removeunauth(admin_, "docs", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_acl_removegroup(admin_, "docs", "staff", &rsp), rsp), 0u);
    acl = getAcl("docs");
    EXPECT_EQ(users(acl), (std::vector<std::string>{"alice"}));
    EXPECT_EQ(copy(oxadmin_acl_getunauth(acl)), "(none)");
    // Starts at 9 so that the check for 0 proves the call wrote the count.
    unsigned count = 9;
    char** groups = nullptr;
    EXPECT_EQ(oxadmin_acl_listgroups(acl, &count, &groups), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    oxadmin_free(groups);
    oxadmin_free(acl);

    unsigned n = 0;
    char** names = nullptr;
    ASSERT_EQ(codeOf(oxadmin_acl_list(admin_, &n, &names, &rsp), rsp), 0u);
    const std::vector<std::string> acls = take(n, names);
    EXPECT_NE(std::find(acls.begin(), acls.end(), "docs"), acls.end());

    ASSERT_EQ(codeOf(oxadmin_acl_delete(admin_, "docs", &rsp), rsp), 0u);
    oxadmin_acl gone = nullptr;
    // After the delete the ACL is unknown, and the handle stays null.
    EXPECT_EQ(codeOf(oxadmin_acl_get(admin_, "docs", &gone, &rsp), rsp), kAclUnknown);
    EXPECT_EQ(gone, nullptr);
}

TEST_F(AuthzApi, AclRefusals) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_acl_create(admin_, "strict", &rsp), rsp), 0u);
    // Each refusal is checked for its exact code: unknown user, a permission letter outside the
    // accepted set, a null permission string, and an unknown ACL.
    EXPECT_EQ(codeOf(oxadmin_acl_setuser(admin_, "strict", "nobody", "T", &rsp), rsp), kUserUnknown);
    EXPECT_EQ(codeOf(oxadmin_acl_setuser(admin_, "strict", "alice", "T?", &rsp), rsp), kPermissionInvalid);
    EXPECT_EQ(codeOf(oxadmin_acl_setuser(admin_, "strict", "alice", nullptr, &rsp), rsp), kInvalidArgument);
    EXPECT_EQ(codeOf(oxadmin_acl_setuser(admin_, "no-such-acl", "alice", "T", &rsp), rsp), kAclUnknown);
    // A user who is not an administrator may not change policy.
    oxadmin_context plain = login("carol", "Strong-pass-1");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(codeOf(oxadmin_acl_create(plain, "mine", &rsp), rsp), kNotAuthorized);
    EXPECT_EQ(codeOf(oxadmin_acl_setuser(plain, "strict", "carol", "T", &rsp), rsp), kNotAuthorized);
    logout(plain);
    // Attaching needs an object that exists.
    EXPECT_NE(codeOf(oxadmin_pop_attach(admin_, "nopop", "/Nowhere", &rsp), rsp), 0u);
}

TEST_F(AuthzApi, AclExtendedAttributes) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_acl_create(admin_, "tagged", &rsp), rsp), 0u);
    // owner gets two values, alice and bob; deleting the value alice leaves bob, and deleting the
    // key tier removes the key entirely.
    EXPECT_EQ(codeOf(oxadmin_acl_attrput(admin_, "tagged", "owner", "alice", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_acl_attrput(admin_, "tagged", "owner", "bob", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_acl_attrput(admin_, "tagged", "tier", "gold", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_acl_attrdelval(admin_, "tagged", "owner", "alice", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_acl_attrdelkey(admin_, "tagged", "tier", &rsp), rsp), 0u);

    oxadmin_acl acl = getAcl("tagged");
    unsigned count = 0;
    char** items = nullptr;
    ASSERT_EQ(oxadmin_acl_attrlist(acl, &count, &items), OXADMIN_TRUE);
    EXPECT_EQ(take(count, items), std::vector<std::string>{"owner"});
    ASSERT_EQ(oxadmin_acl_attrget(acl, "owner", &count, &items), OXADMIN_TRUE);
    EXPECT_EQ(take(count, items), std::vector<std::string>{"bob"});
    // Asking for a key that is gone succeeds with no values rather than failing.
    ASSERT_EQ(oxadmin_acl_attrget(acl, "tier", &count, &items), OXADMIN_TRUE);
    EXPECT_EQ(count, 0u);
    oxadmin_free(items);
    oxadmin_free(acl);
}

// Two administrators change one ACL at the same time, each through read-modify-write. A change
// may be refused because the ACL changed between its read and its write, but no acknowledged
// change is lost.
TEST_F(AuthzApi, ConcurrentAclChangesAreNeverLostSilently) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_acl_create(admin_, "shared", &rsp), rsp), 0u);
    // A second session of the same administrator, so the two writers hold independent contexts.
    oxadmin_context second = login(server_->adminUser(), server_->adminPassword());
    ASSERT_NE(second, nullptr);

    constexpr int kRounds = 40;
    struct Outcome {
        std::vector<std::string> acknowledged;
        std::vector<unsigned> refusals;
    } outcomes[2];
    // Both threads spin on this flag until it is set, so their rounds overlap instead of the first
    // thread finishing before the second starts.
    std::atomic<bool> go{false};
    auto writer = [&](oxadmin_context ctx, const char* user, Outcome& out) {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            // Even rounds write "Tx" and odd rounds "Tr" (i = 0 gives "Tx", i = 39 gives "Tr"), so
            // the final value shows which round of each writer was last acknowledged.
            const std::string perms = std::string("T") + (i % 2 ? "r" : "x");
            oxadmin_response r = nullptr;
            const unsigned code = codeOf(oxadmin_acl_setuser(ctx, "shared", user, perms.c_str(), &r), r);
            if (code == 0)
                out.acknowledged.push_back(perms);
            else
                out.refusals.push_back(code);
        }
    };
    // std::ref is needed because std::thread copies its arguments; without it each thread would
    // fill its own copy and outcomes would stay empty.
    std::thread a(writer, admin_, "alice", std::ref(outcomes[0]));
    std::thread b(writer, second, "bob", std::ref(outcomes[1]));
    // Set only after both threads exist, so neither starts ahead.
    go = true;
    a.join();
    b.join();
    // The second context is closed only after both writers have joined.
    logout(second);

    // Every refusal names the concurrent change; the last acknowledged value of each writer is
    // what the ACL holds. Which writer wins each race is the scheduler's choice (a slow one may
    // lose every race): a writer with nothing acknowledged left no entry at all.
    unsigned refused = 0;
    for (const Outcome& o : outcomes) {
        // Any refusal other than the record-changed code would mean a write failed for another
        // reason.
        for (unsigned code : o.refusals) EXPECT_EQ(code, kRecordChanged);
        refused += static_cast<unsigned>(o.refusals.size());
    }
    // At least one write of either writer must have been acknowledged.
    EXPECT_FALSE(outcomes[0].acknowledged.empty() && outcomes[1].acknowledged.empty());
    oxadmin_acl acl = getAcl("shared");
    ASSERT_NE(acl, nullptr);
    const char* names[] = {"alice", "bob"};
    for (int w = 0; w < 2; ++w) {
        // A writer whose every attempt was refused must have left no entry, so "(none)" is
        // expected for it.
        const std::string want = outcomes[w].acknowledged.empty() ? "(none)" : outcomes[w].acknowledged.back();
        EXPECT_EQ(copy(oxadmin_acl_getuser(acl, names[w])), want) << names[w];
    }
    oxadmin_free(acl);
    // The refusal count is written into the test report for inspection; it is not asserted.
    RecordProperty("refused", static_cast<int>(refused));
}

TEST_F(AuthzApi, PopSettingsRoundTrip) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_pop_create(admin_, "office", &rsp), rsp), 0u);
    oxadmin_pop pop = getPop("office");
    ASSERT_NE(pop, nullptr);
    EXPECT_STREQ(oxadmin_pop_getid(pop), "office");
    // A new POP starts with warn mode off and quality of protection "none".
    EXPECT_EQ(oxadmin_pop_getwarnmode(pop), OXADMIN_FALSE);
    EXPECT_STREQ(oxadmin_pop_getqop(pop), "none");
    oxadmin_free(pop);

    EXPECT_EQ(codeOf(oxadmin_pop_setdescription(admin_, "office", "Office hours", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_pop_setwarnmode(admin_, "office", OXADMIN_TRUE, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_pop_setauditlevel(admin_, "office", 15, &rsp), rsp), 0u);
    // Audit level 15 is accepted and 16 refused, which fixes 15 as the upper bound.
    EXPECT_EQ(codeOf(oxadmin_pop_setauditlevel(admin_, "office", 16, &rsp), rsp), kInvalidArgument);
    // "Privacy" is refused while "privacy" is accepted: the value is matched with case.
    EXPECT_EQ(codeOf(oxadmin_pop_setqop(admin_, "office", "Privacy", &rsp), rsp), kInvalidArgument);
    EXPECT_EQ(codeOf(oxadmin_pop_setqop(admin_, "office", "privacy", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_pop_settod(admin_, "office", 62, 600, 1020, 1, &rsp), rsp), 0u);
    // An end of 1440 is refused, and with end 1439 a days value of 128 is refused, while 62 with
    // 600 to 1020 is stored and read back unchanged.
    EXPECT_EQ(codeOf(oxadmin_pop_settod(admin_, "office", 62, 0, 1440, 1, &rsp), rsp), kInvalidArgument);
    EXPECT_EQ(codeOf(oxadmin_pop_settod(admin_, "office", 128, 0, 1439, 1, &rsp), rsp), kInvalidArgument);
    EXPECT_EQ(codeOf(oxadmin_pop_attrput(admin_, "office", "site", "Leeds", &rsp), rsp), 0u);

    pop = getPop("office");
    EXPECT_STREQ(oxadmin_pop_getdescription(pop), "Office hours");
    EXPECT_EQ(oxadmin_pop_getwarnmode(pop), OXADMIN_TRUE);
    EXPECT_EQ(oxadmin_pop_getauditlevel(pop), 15u);
    EXPECT_STREQ(oxadmin_pop_getqop(pop), "privacy");
    unsigned days = 0, start = 0, end = 0, reference = 0;
    ASSERT_EQ(oxadmin_pop_gettod(pop, &days, &start, &end, &reference), OXADMIN_TRUE);
    EXPECT_EQ(days, 62u);
    EXPECT_EQ(start, 600u);
    EXPECT_EQ(end, 1020u);
    EXPECT_EQ(reference, 1u);
    unsigned count = 0;
    char** values = nullptr;
    ASSERT_EQ(oxadmin_pop_attrget(pop, "site", &count, &values), OXADMIN_TRUE);
    EXPECT_EQ(take(count, values), std::vector<std::string>{"Leeds"});
    oxadmin_free(pop);

    unsigned n = 0;
    char** names = nullptr;
    ASSERT_EQ(codeOf(oxadmin_pop_list(admin_, &n, &names, &rsp), rsp), 0u);
    const std::vector<std::string> pops = take(n, names);
    EXPECT_NE(std::find(pops.begin(), pops.end(), "office"), pops.end());
    EXPECT_EQ(codeOf(oxadmin_pop_delete(admin_, "office", &rsp), rsp), 0u);
    // After the delete, changing the POP answers unknown POP rather than creating it again.
    EXPECT_EQ(codeOf(oxadmin_pop_setwarnmode(admin_, "office", OXADMIN_TRUE, &rsp), rsp), kPopUnknown);
}

TEST_F(AuthzApi, PopNetworkTableInBothForms) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_pop_create(admin_, "nets", &rsp), rsp), 0u);
    // A host address under a mask is stored as its network.
    EXPECT_EQ(codeOf(oxadmin_pop_setipauth2(admin_, "nets", "10.1.2.3", "255.255.0.0", 2, &rsp), rsp), 0u);
    // Another host of the same network: the table and the existing level stay as they are.
    EXPECT_EQ(codeOf(oxadmin_pop_setipauth2(admin_, "nets", "10.1.9.9", "255.255.0.0", 7, &rsp), rsp), 0u);
    // An IPv6 host under a 32-bit mask is stored as its network, read back as "2001:db8::".
    EXPECT_EQ(codeOf(oxadmin_pop_setipauth2(admin_, "nets", "2001:db8::17", "ffff:ffff::", 3, &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_pop_setipauth_forbidden2(admin_, "nets", "192.168.7.0", "255.255.255.0", &rsp), rsp),
              0u);
    // Both zero set the any-other level; one zero, a mask of the other family, level 0: refused.
    EXPECT_EQ(codeOf(oxadmin_pop_setipauth2(admin_, "nets", "0.0.0.0", "0.0.0.0", 5, &rsp), rsp), 0u);
    // Refused: a zero mask on a non-zero address, an IPv4 address with an IPv6 mask, and level 0
    // for a real network.
    EXPECT_EQ(codeOf(oxadmin_pop_setipauth2(admin_, "nets", "10.0.0.0", "0.0.0.0", 5, &rsp), rsp), kInvalidArgument);
    EXPECT_EQ(codeOf(oxadmin_pop_setipauth2(admin_, "nets", "10.0.0.0", "ffff::", 5, &rsp), rsp), kInvalidArgument);
    EXPECT_EQ(codeOf(oxadmin_pop_setipauth2(admin_, "nets", "10.0.0.0", "255.0.0.0", 0, &rsp), rsp),
              kInvalidArgument);

    unsigned count = 0;
    char** networks = nullptr;
    char** masks = nullptr;
    unsigned* levels = nullptr;
    ASSERT_EQ(codeOf(oxadmin_pop_getipauth2(admin_, "nets", &count, &networks, &masks, &levels, &rsp), rsp), 0u);
    // Three rows: the second 10.1 host merged into the first entry, and the any-other level is
    // held apart from the table.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(take(count, networks), (std::vector<std::string>{"10.1.0.0", "2001:db8::", "192.168.7.0"}));
    EXPECT_EQ(take(count, masks), (std::vector<std::string>{"255.255.0.0", "ffff:ffff::", "255.255.255.0"}));
    // Level 2 is kept even though the second call for the same network asked for 7.
    EXPECT_EQ(levels[0], 2u);
    EXPECT_EQ(levels[1], 3u);
    // A forbidden network is reported with OXADMIN_POP_FORBIDDEN in the level slot rather than a
    // number the caller set.
    EXPECT_EQ(levels[2], OXADMIN_POP_FORBIDDEN);
    oxadmin_free(levels);
    unsigned anyOther = 0;
    ASSERT_EQ(codeOf(oxadmin_pop_getanyothernw2(admin_, "nets", &anyOther, &rsp), rsp), 0u);
    EXPECT_EQ(anyOther, 5u);

    // The server keeps the IPv4-only form of the table in step: the IPv6 entry is not in it.
    oxadmin_pop pop = getPop("nets");
    unsigned* v4net = nullptr;
    unsigned* v4mask = nullptr;
    unsigned* v4level = nullptr;
    ASSERT_EQ(oxadmin_pop_getipauth(pop, &count, &v4net, &v4mask, &v4level), OXADMIN_TRUE);
    ASSERT_EQ(count, 2u);
    // inet_addr yields network byte order, so equality also checks that the IPv4 form is stored in
    // network byte order.
    EXPECT_EQ(v4net[0], inet_addr("10.1.0.0"));
    EXPECT_EQ(v4mask[0], inet_addr("255.255.0.0"));
    EXPECT_EQ(v4level[1], OXADMIN_POP_FORBIDDEN);
    oxadmin_free(v4net);
    oxadmin_free(v4mask);
    oxadmin_free(v4level);
    ASSERT_EQ(oxadmin_pop_getanyothernw(pop, &anyOther), OXADMIN_TRUE);
    EXPECT_EQ(anyOther, 5u);
    oxadmin_free(pop);

    // Removing: a network that is there, one that is not, and both zero (any-other level 0).
    EXPECT_EQ(codeOf(oxadmin_pop_removeipauth2(admin_, "nets", "10.1.0.0", "255.255.0.0", &rsp), rsp), 0u);
    // Removing a network that was never added still answers 0.
    EXPECT_EQ(codeOf(oxadmin_pop_removeipauth2(admin_, "nets", "172.16.0.0", "255.240.0.0", &rsp), rsp), 0u);
    // Both parts zero in IPv6 form clear the any-other level set earlier through the IPv4 zeros,
    // so both families share that one level.
    EXPECT_EQ(codeOf(oxadmin_pop_removeipauth2(admin_, "nets", "::", "::", &rsp), rsp), 0u);
    ASSERT_EQ(codeOf(oxadmin_pop_getipauth2(admin_, "nets", &count, &networks, &masks, &levels, &rsp), rsp), 0u);
    EXPECT_EQ(take(count, networks), (std::vector<std::string>{"2001:db8::", "192.168.7.0"}));
    // Called only to release the masks array; its contents are not checked.
    take(count, masks);
    oxadmin_free(levels);
    ASSERT_EQ(codeOf(oxadmin_pop_getanyothernw2(admin_, "nets", &anyOther, &rsp), rsp), 0u);
    EXPECT_EQ(anyOther, 0u);
}

TEST_F(AuthzApi, RulesAreCheckedByTheServer) {
    oxadmin_response rsp = nullptr;
    ASSERT_EQ(codeOf(oxadmin_authzrule_create(admin_, "staff-only", nullptr, "\"staff\" in user.groups", nullptr,
                                              &rsp),
                     rsp),
              0u);
    EXPECT_EQ(codeOf(oxadmin_authzrule_setdescription(admin_, "staff-only", "Staff only", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_authzrule_setfailreason(admin_, "staff-only", "not staff", &rsp), rsp), 0u);
    // A rule created without rule text is refused as an invalid argument.
    EXPECT_EQ(codeOf(oxadmin_authzrule_create(admin_, "x", "d", nullptr, "r", &rsp), rsp), kInvalidArgument);

    // A text that does not parse is refused with a message that says where.
    ASSERT_EQ(oxadmin_authzrule_setruletext(admin_, "staff-only", "user.id == (", &rsp), OXADMIN_FALSE);
    EXPECT_EQ(oxadmin_response_getcode(rsp, 0), kRuleInvalid);
    char* why = oxadmin_response_getmessage(rsp, 0);
    EXPECT_NE(std::string(why ? why : "").find("column"), std::string::npos) << (why ? why : "");
    oxadmin_free(why);
    // rsp is reset after freeing so the next call does not see a freed response.
    oxadmin_free(rsp);
    rsp = nullptr;

    oxadmin_authzrule rule = nullptr;
    ASSERT_EQ(codeOf(oxadmin_authzrule_get(admin_, "staff-only", &rule, &rsp), rsp), 0u);
    EXPECT_STREQ(oxadmin_authzrule_getid(rule), "staff-only");
    EXPECT_STREQ(oxadmin_authzrule_getdescription(rule), "Staff only");
    EXPECT_STREQ(oxadmin_authzrule_getruletext(rule), "\"staff\" in user.groups");
    EXPECT_STREQ(oxadmin_authzrule_getfailreason(rule), "not staff");
    oxadmin_free(rule);

    unsigned n = 0;
    char** names = nullptr;
    ASSERT_EQ(codeOf(oxadmin_authzrule_list(admin_, &n, &names, &rsp), rsp), 0u);
    // Exactly one rule is expected, because no other test in the suite leaves a rule behind.
    EXPECT_EQ(take(n, names), std::vector<std::string>{"staff-only"});
    EXPECT_EQ(codeOf(oxadmin_authzrule_delete(admin_, "staff-only", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_authzrule_get(admin_, "staff-only", &rule, &rsp), rsp), kRuleUnknown);
}

TEST_F(AuthzApi, ActionsAndGroups) {
    oxadmin_response rsp = nullptr;
    // Each action becomes "id=type", for example "p=Output", so lists compare as strings; every
    // entry and then the array are freed.
    auto actions = [&](const char* group) {
        unsigned count = 0;
        oxadmin_action* list = nullptr;
        std::vector<std::string> out;
        EXPECT_EQ(codeOf(oxadmin_action_list_in_group(admin_, group, &count, &list, &rsp), rsp), 0u) << group;
        for (unsigned i = 0; i < count; ++i) {
            out.push_back(std::string(oxadmin_action_getid(list[i])) + "=" + oxadmin_action_gettype(list[i]));
            oxadmin_free(list[i]);
        }
        oxadmin_free(list);
        return out;
    };
    // A null group and an empty group name both give the primary group, which already holds at
    // least ten actions.
    const std::vector<std::string> primary = actions(nullptr);
    EXPECT_GE(primary.size(), 10u);
    EXPECT_EQ(actions(""), primary);

    EXPECT_EQ(codeOf(oxadmin_action_create(admin_, "Z", "Zap", "Maintenance", &rsp), rsp), 0u);
    // Creating the same action twice is refused with the generic object-exists code, not an
    // ACL-specific one.
    EXPECT_EQ(codeOf(oxadmin_action_create(admin_, "Z", "Zap", "Maintenance", &rsp), rsp), kObjectExists);
    ASSERT_EQ(codeOf(oxadmin_action_group_create(admin_, "printing", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_action_create_in_group(admin_, "p", "Print", "Output", "printing", &rsp), rsp), 0u);
    EXPECT_EQ(actions("printing"), std::vector<std::string>{"p=Output"});
    const std::vector<std::string> after = actions(nullptr);
    EXPECT_NE(std::find(after.begin(), after.end(), "Z=Maintenance"), after.end());

    unsigned n = 0;
    char** groups = nullptr;
    ASSERT_EQ(codeOf(oxadmin_action_group_list(admin_, &n, &groups, &rsp), rsp), 0u);
    const std::vector<std::string> names = take(n, groups);
    EXPECT_NE(std::find(names.begin(), names.end(), "primary"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "printing"), names.end());

    // An ACL may grant actions of another group; such an action cannot go while it is granted.
    ASSERT_EQ(codeOf(oxadmin_acl_create(admin_, "printers", &rsp), rsp), 0u);
    // "[printing]p" grants action p of the printing group; while this ACL grants it, deleting the
    // action is refused as in use.
    EXPECT_EQ(codeOf(oxadmin_acl_setgroup(admin_, "printers", "staff", "T[printing]p", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_action_delete_from_group(admin_, "p", "printing", &rsp), rsp), kActionInUse);
    EXPECT_EQ(codeOf(oxadmin_acl_delete(admin_, "printers", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_action_delete_from_group(admin_, "p", "printing", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_action_group_delete(admin_, "printing", &rsp), rsp), 0u);
    EXPECT_EQ(codeOf(oxadmin_action_delete(admin_, "Z", &rsp), rsp), 0u);
    // The primary group itself can never be deleted, unlike the printing group removed just
    // before.
    EXPECT_EQ(codeOf(oxadmin_action_group_delete(admin_, "primary", &rsp), rsp), kPrimaryGroupFixed);
}

}  // namespace
