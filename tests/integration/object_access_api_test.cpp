// Protected objects and access checks through the C API against a live oxmgrd: a tree with
// policy attached at several levels, what each object inherits, rename and delete of subtrees,
// and the decisions (with their explanations) for administrators and ordinary users.
#include "api_support.h"
#include "live_server.h"

#include <oxadmin/azn.h>
#include <oxadmin/oxadmin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace oxmgrd_it;

namespace {

constexpr const char* kUserPassword = "Strong-pass-1";

// All tests share one server, the two users and the clerks group. Each test works in its own
// object space (/Shop, /Docs, /Bank, /Bulk) so their objects and policies don't collide.
class ObjectAccessApi : public ::testing::Test {
protected:
    // A failed ASSERT here only returns from this function and skips the rest of the setup. The
    // group is made before the users because ann is created into it.
    static void SetUpTestSuite() {
        server_ = new LiveServer;
        ASSERT_TRUE(server_->ok()) << server_->error();
        rvConf_ = server_->liveClientConf();
        admin_ = login(server_->adminUser(), server_->adminPassword());
        ASSERT_NE(admin_, nullptr);
        oxadmin_response rsp = nullptr;
        ASSERT_EQ(codeOf(oxadmin_group_create2(admin_, "clerks", "cn=clerks,o=Default", "clerks", nullptr, &rsp), rsp),
                  0u);
        for (const char* user : {"ann", "ben"}) {
            const std::string dn = std::string("cn=") + user + ",o=Default";
            // Only ann joins clerks; ben belongs to no group and so falls under any-other in ACLs.
            ASSERT_EQ(codeOf(oxadmin_user_create2(admin_, user, dn.c_str(), user, "Tester", kUserPassword,
                                                  std::string(user) == "ann" ? "clerks" : nullptr, OXADMIN_FALSE,
                                                  OXADMIN_FALSE, &rsp),
                             rsp),
                      0u);
        }
    }
    static void TearDownTestSuite() {
        // Logs out while the server still runs, before deleting it.
        logout(admin_);
        delete server_;
    }

    // Returns whatever context was opened even if status is nonzero. Callers that need it check
    // for null themselves.
    static oxadmin_context login(const std::string& user, const std::string& password) {
        unsigned status = 0;
        oxadmin_context ctx = openContext(rvConf_, user, password, nullptr, status);
        EXPECT_EQ(status, 0u) << user;
        return ctx;
    }
    static void logout(oxadmin_context ctx) { closeContext(ctx); }
    // A failure is non-fatal: it is recorded under what and the test continues.
    static void ok(oxadmin_boolean result, oxadmin_response& rsp, const char* what) {
        EXPECT_EQ(codeOf(result, rsp), 0u) << what;
    }

    // Returns null on failure. The caller frees the object with oxadmin_free.
    static oxadmin_protobj get(const char* name) {
        oxadmin_protobj obj = nullptr;
        oxadmin_response rsp = nullptr;
        EXPECT_EQ(codeOf(oxadmin_protobj_get(admin_, name, &obj, &rsp), rsp), 0u) << name;
        return obj;
    }

    // The decisions for ctx on each object, in order: "P" permitted, "D" denied.
    static std::string decide(oxadmin_context ctx, const std::vector<std::string>& objects, const char* permission) {
        // Parallel arrays, one name and the same permission per object. The pointers stay valid
        // because objects outlives the call.
        std::vector<const char*> names, perms;
        for (const std::string& o : objects) {
            names.push_back(o.c_str());
            perms.push_back(permission);
        }
        oxadmin_accessOutdata* out = nullptr;
        oxadmin_response rsp = nullptr;
        const unsigned code = codeOf(oxadmin_protobj_multiaccess(ctx, names.data(), perms.data(), nullptr, &out,
                                                                 static_cast<int>(names.size()), &rsp),
                                     rsp);
        EXPECT_EQ(code, 0u);
        std::string decisions;
        // On a failed call out is not read, so decisions stays empty and any comparison with it
        // fails.
        for (std::size_t i = 0; code == 0 && i < objects.size(); ++i) {
            decisions += oxadmin_accessOutdata_getAccessResult(out[i]) == OXADMIN_ACCESS_PERMITTED ? "P" : "D";
            oxadmin_free(out[i]);
        }
        // Frees the array itself after each entry has been freed.
        oxadmin_free(out);
        return decisions;
    }

    // Every string value of the explanation, "name=value" joined by "; ".
    static std::string explanation(oxadmin_accessOutdata result) {
        // Walks every entry name and every value under it. A name n with values a and b gives
        // "n=a; n=b; ".
        const azn_attrlist_h_t list = oxadmin_accessOutdata_getPermInfo(result);
        unsigned entries = 0;
        azn_attrlist_get_num_entries(list, &entries);
        std::string out;
        for (unsigned i = 0; i < entries; ++i) {
            char* name = nullptr;
            azn_attrlist_get_entry_name(list, i, &name);
            unsigned values = 0;
            azn_attrlist_name_get_num(list, name, &values);
            for (unsigned v = 0; v < values; ++v) {
                char* text = nullptr;
                // Values that are not strings fail this call and are skipped.
                if (azn_attrlist_get_entry_string_value(list, name, v, &text) == AZN_S_COMPLETE) {
                    out += std::string(name) + "=" + text + "; ";
                    azn_release_string(&text);
                }
            }
            // The name is released only after it has served for all of its value lookups.
            azn_release_string(&name);
        }
        return out;
    }

    // Set once in SetUpTestSuite and shared by every test in the suite.
    static LiveServer* server_;
    static std::string rvConf_;
    static oxadmin_context admin_;
};
LiveServer* ObjectAccessApi::server_ = nullptr;
std::string ObjectAccessApi::rvConf_;
oxadmin_context ObjectAccessApi::admin_ = nullptr;

TEST_F(ObjectAccessApi, PolicyIsInheritedFromTheNearestAncestor) {
    oxadmin_response rsp = nullptr;
    ok(oxadmin_objectspace_create(admin_, "/Shop", 10, "The shop", &rsp), rsp, "space");
    ok(oxadmin_protobj_create(admin_, "/Shop/orders", 11, "Orders", &rsp), rsp, "orders");
    ok(oxadmin_protobj_create(admin_, "/Shop/orders/2026", 12, "This year", &rsp), rsp, "2026");
    ok(oxadmin_acl_create(admin_, "shop-acl", &rsp), rsp, "acl");
    ok(oxadmin_acl_create(admin_, "orders-acl", &rsp), rsp, "acl 2");
    ok(oxadmin_pop_create(admin_, "shop-pop", &rsp), rsp, "pop");
    ok(oxadmin_authzrule_create(admin_, "shop-rule", nullptr, "true", "never", &rsp), rsp, "rule");
    ok(oxadmin_protobj_attachacl(admin_, "/Shop", "shop-acl", &rsp), rsp, "attach acl");
    ok(oxadmin_pop_attach(admin_, "shop-pop", "/Shop", &rsp), rsp, "attach pop");
    ok(oxadmin_protobj_attachauthzrule(admin_, "/Shop", "shop-rule", &rsp), rsp, "attach rule");
    ok(oxadmin_protobj_attachacl(admin_, "/Shop/orders", "orders-acl", &rsp), rsp, "attach acl 2");
    ok(oxadmin_protobj_attrput(admin_, "/Shop", "owner", "sales", &rsp), rsp, "attr");

    // The leaf has no policy of its own. Each kind comes from the nearest ancestor that has it:
    // the ACL from /Shop/orders, the POP and the rule from /Shop.
    oxadmin_protobj leaf = get("/Shop/orders/2026");
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(oxadmin_protobj_getid(leaf), "/Shop/orders/2026");
    EXPECT_STREQ(oxadmin_protobj_getdesc(leaf), "This year");
    EXPECT_EQ(oxadmin_protobj_gettype(leaf), 12u);
    EXPECT_EQ(oxadmin_protobj_getpolicyattachable(leaf), OXADMIN_TRUE);
    // Having no ACL of its own shows as an empty string, not null.
    EXPECT_STREQ(oxadmin_protobj_getaclid(leaf), "");
    EXPECT_STREQ(oxadmin_protobj_geteffaclid(leaf), "orders-acl");  // the nearest ancestor's
    EXPECT_STREQ(oxadmin_protobj_geteffpopid(leaf), "shop-pop");
    EXPECT_STREQ(oxadmin_protobj_geteffauthzruleid(leaf), "shop-rule");
    EXPECT_EQ(oxadmin_protobj_getacl(leaf), nullptr);  // nothing of its own attached
    unsigned count = 0;
    char** names = nullptr;
    // Returns the object the attributes come from, and fills count and names with what is
    // inherited from it.
    EXPECT_STREQ(oxadmin_protobj_effattrlist(leaf, &count, &names), "/Shop");
    EXPECT_EQ(take(count, names), std::vector<std::string>{"owner"});
    EXPECT_EQ(oxadmin_protobj_attrlist(leaf, &count, &names), OXADMIN_FALSE);  // inherited, none of its own
    oxadmin_free(leaf);

    // The object's show carries the attached records: handles come from it without a round trip.
    oxadmin_protobj shop = get("/Shop");
    // Each handle taken from shop is freed separately before shop itself.
    oxadmin_acl acl = oxadmin_protobj_getacl(shop);
    ASSERT_NE(acl, nullptr);
    EXPECT_STREQ(oxadmin_acl_getid(acl), "shop-acl");
    oxadmin_free(acl);
    oxadmin_pop pop = oxadmin_protobj_getpop(shop);
    ASSERT_NE(pop, nullptr);
    EXPECT_STREQ(oxadmin_pop_getid(pop), "shop-pop");
    oxadmin_free(pop);
    oxadmin_authzrule rule = oxadmin_protobj_getauthzrule(shop);
    ASSERT_NE(rule, nullptr);
    EXPECT_STREQ(oxadmin_authzrule_getruletext(rule), "true");
    oxadmin_free(rule);
    oxadmin_free(shop);

    // Detaching the nearer ACL uncovers the farther one.
    ok(oxadmin_protobj_detachacl(admin_, "/Shop/orders", &rsp), rsp, "detach");
    // With /Shop/orders' ACL detached, the nearest ACL for the leaf is /Shop's.
    leaf = get("/Shop/orders/2026");
    EXPECT_STREQ(oxadmin_protobj_geteffaclid(leaf), "shop-acl");
    oxadmin_free(leaf);

    // Lists only objects the ACL is attached to directly: /Shop, not the descendants that inherit
    // it.
    ASSERT_EQ(codeOf(oxadmin_protobj_listbyacl(admin_, "shop-acl", &count, &names, &rsp), rsp), 0u);
    EXPECT_EQ(take(count, names), std::vector<std::string>{"/Shop"});
    // A policy in use cannot go.
    EXPECT_NE(codeOf(oxadmin_acl_delete(admin_, "shop-acl", &rsp), rsp), 0u);
}

TEST_F(ObjectAccessApi, RenameMovesASubtreeAndDeletingASpaceDeletesIt) {
    oxadmin_response rsp = nullptr;
    ok(oxadmin_objectspace_create(admin_, "/Docs", 0, "Documents", &rsp), rsp, "space");
    for (const char* o : {"/Docs/a", "/Docs/a/x", "/Docs/a/y", "/Docs/b"})
        ok(oxadmin_protobj_create(admin_, o, 0, "d", &rsp), rsp, o);

    unsigned count = 0;
    char** names = nullptr;
    // Gives direct children by their last name component only: x and y, not full paths.
    ASSERT_EQ(codeOf(oxadmin_protobj_list2(admin_, "/Docs/a", &count, &names, &rsp), rsp), 0u);
    EXPECT_EQ(take(count, names), (std::vector<std::string>{"x", "y"}));

    // The whole subtree moves with the rename, so /Docs/a/x is now /Docs/c/x.
    ok(oxadmin_protobj_setname(admin_, "/Docs/a", "/Docs/c", &rsp), rsp, "rename");
    oxadmin_boolean exists = OXADMIN_TRUE;
    ASSERT_EQ(codeOf(oxadmin_protobj_exists(admin_, "/Docs/a/x", &exists, &rsp), rsp), 0u);
    EXPECT_EQ(exists, OXADMIN_FALSE);
    ASSERT_EQ(codeOf(oxadmin_protobj_exists(admin_, "/Docs/c/x/", &exists, &rsp), rsp), 0u);  // trailing slash
    EXPECT_EQ(exists, OXADMIN_TRUE);

    ok(oxadmin_protobj_setdesc(admin_, "/Docs/c", "renamed", &rsp), rsp, "desc");
    ok(oxadmin_protobj_settype(admin_, "/Docs/c", 7, &rsp), rsp, "type");
    // Once /Docs/c is not policy-attachable, the ACL attach below is refused.
    ok(oxadmin_protobj_setpolicyattachable(admin_, "/Docs/c", OXADMIN_FALSE, &rsp), rsp, "ispol");
    oxadmin_protobj c = get("/Docs/c");
    EXPECT_STREQ(oxadmin_protobj_getdesc(c), "renamed");
    EXPECT_EQ(oxadmin_protobj_gettype(c), 7u);
    EXPECT_EQ(oxadmin_protobj_getpolicyattachable(c), OXADMIN_FALSE);
    oxadmin_free(c);
    ok(oxadmin_acl_create(admin_, "docs-acl", &rsp), rsp, "acl");
    EXPECT_NE(codeOf(oxadmin_protobj_attachacl(admin_, "/Docs/c", "docs-acl", &rsp), rsp), 0u);

    ASSERT_EQ(codeOf(oxadmin_objectspace_list(admin_, &count, &names, &rsp), rsp), 0u);
    std::vector<std::string> spaces = take(count, names);
    // Searched rather than compared, because the other tests' spaces may be present too.
    EXPECT_NE(std::find(spaces.begin(), spaces.end(), "/Docs"), spaces.end());
    // Deleting the space takes the whole subtree with it, including the renamed /Docs/c/y.
    ok(oxadmin_objectspace_delete(admin_, "/Docs", &rsp), rsp, "delete space");
    ASSERT_EQ(codeOf(oxadmin_protobj_exists(admin_, "/Docs/c/y", &exists, &rsp), rsp), 0u);
    EXPECT_EQ(exists, OXADMIN_FALSE);
}

TEST_F(ObjectAccessApi, DecisionsFollowTheAclPopAndRuleAndSayWhy) {
    oxadmin_response rsp = nullptr;
    ok(oxadmin_objectspace_create(admin_, "/Bank", 0, "Bank", &rsp), rsp, "space");
    ok(oxadmin_protobj_create(admin_, "/Bank/open", 0, "open", &rsp), rsp, "open");
    ok(oxadmin_protobj_create(admin_, "/Bank/vault", 0, "vault", &rsp), rsp, "vault");
    ok(oxadmin_protobj_create(admin_, "/Bank/night", 0, "night", &rsp), rsp, "night");
    ok(oxadmin_acl_create(admin_, "bank-acl", &rsp), rsp, "acl");
    // ann, a clerk, gets Tr; ben, in no group, gets only the any-other T.
    ok(oxadmin_acl_setgroup(admin_, "bank-acl", "clerks", "Tr", &rsp), rsp, "clerks");
    ok(oxadmin_acl_setanyother(admin_, "bank-acl", "T", &rsp), rsp, "others");
    ok(oxadmin_protobj_attachacl(admin_, "/Bank", "bank-acl", &rsp), rsp, "attach");
    // The vault also needs a rule: only ben's id passes it.
    ok(oxadmin_authzrule_create(admin_, "only-ben", nullptr, "user.id == \"ben\"", "vault is ben's", &rsp), rsp,
       "rule");
    ok(oxadmin_protobj_attachauthzrule(admin_, "/Bank/vault", "only-ben", &rsp), rsp, "attach rule");
    // The night object's POP allows no day at all... in warning mode it only records the refusal.
    ok(oxadmin_pop_create(admin_, "closed", &rsp), rsp, "pop");
    ok(oxadmin_pop_settod(admin_, "closed", 0x7F, 0, 0, 1, &rsp), rsp, "tod");
    ok(oxadmin_pop_setipauth_forbidden2(admin_, "closed", "0.0.0.0", "0.0.0.0", &rsp), rsp, "forbid all");
    ok(oxadmin_pop_attach(admin_, "closed", "/Bank/night", &rsp), rsp, "attach pop");

    oxadmin_context ann = login("ann", kUserPassword);
    oxadmin_context ben = login("ben", kUserPassword);
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(ben, nullptr);
    // /Bank/open/sub was never created; it takes /Bank/open's policy, i.e. bank-acl.
    const std::vector<std::string> objects{"/Bank/open", "/Bank/vault", "/Bank/night", "/Bank/open/sub"};
    // ann is a clerk (Tr), ben is any other (T). Results come back in request order.
    EXPECT_EQ(decide(ann, objects, "Tr"), "PDDP");
    EXPECT_EQ(decide(ben, objects, "Tr"), "DDDD");
    EXPECT_EQ(decide(ben, objects, "T"), "PPDP");

    ok(oxadmin_pop_setwarnmode(admin_, "closed", OXADMIN_TRUE, &rsp), rsp, "warn");
    // In warning mode the POP no longer denies, so ben's T on night is permitted.
    EXPECT_EQ(decide(ben, {"/Bank/night"}, "T"), "P");

    // One object, with the reasons.
    oxadmin_accessOutdata result = nullptr;
    // The call itself succeeds with code 0; the denial is reported in the result. The explanation
    // carries both the rule's id and its reason text.
    ASSERT_EQ(codeOf(oxadmin_protobj_access(ann, "/Bank/vault", "T", nullptr, &result, &rsp), rsp), 0u);
    EXPECT_EQ(oxadmin_accessOutdata_getAccessResult(result), OXADMIN_ACCESS_DENIED);
    const std::string why = explanation(result);
    EXPECT_NE(why.find("only-ben"), std::string::npos) << why;
    EXPECT_NE(why.find("vault is ben's"), std::string::npos) << why;
    // The response info is its own handle, freed apart from the result.
    oxadmin_response info = oxadmin_accessOutdata_getResponseInfo(result);
    EXPECT_NE(info, nullptr);
    oxadmin_free(info);
    oxadmin_free(result);
    ASSERT_EQ(codeOf(oxadmin_protobj_access(ann, "/Bank/open", "Tr", nullptr, &result, &rsp), rsp), 0u);
    EXPECT_EQ(oxadmin_accessOutdata_getAccessResult(result), OXADMIN_ACCESS_PERMITTED);
    EXPECT_NE(explanation(result).find("bank-acl"), std::string::npos) << explanation(result);
    oxadmin_free(result);

    // Policy changes reach the next decision.
    ok(oxadmin_acl_setuser(admin_, "bank-acl", "ben", "Tr", &rsp), rsp, "ben's own entry");
    // ben's own user entry now applies instead of any-other, so his Tr on open is permitted.
    EXPECT_EQ(decide(ben, {"/Bank/open"}, "Tr"), "P");
    logout(ann);
    logout(ben);
}

TEST_F(ObjectAccessApi, ABatchOfTenThousandObjectsInOneCall) {
    oxadmin_response rsp = nullptr;
    ok(oxadmin_objectspace_create(admin_, "/Bulk", 0, "bulk", &rsp), rsp, "space");
    ok(oxadmin_acl_create(admin_, "bulk-acl", &rsp), rsp, "acl");
    ok(oxadmin_acl_setanyother(admin_, "bulk-acl", "T", &rsp), rsp, "others");
    ok(oxadmin_protobj_attachacl(admin_, "/Bulk", "bulk-acl", &rsp), rsp, "attach");
    ok(oxadmin_protobj_create(admin_, "/Bulk/secret", 0, "secret", &rsp), rsp, "secret");
    ok(oxadmin_acl_create(admin_, "none", &rsp), rsp, "acl 2");
    // The ACL named none has no entries, so ben is denied T under /Bulk/secret.
    ok(oxadmin_protobj_attachacl(admin_, "/Bulk/secret", "none", &rsp), rsp, "attach 2");

    // Objects need not exist to be checked: they take the policy of their nearest ancestor.
    std::vector<std::string> objects;
    std::string expected;
    // Multiples of 97 from 0 to 9991 are secret: 104 D and 9896 P.
    for (int i = 0; i < 10000; ++i) {
        const bool secret = i % 97 == 0;
        // i=97 gives /Bulk/secret/97 (D); i=98 gives /Bulk/item98 (P), which inherits bulk-acl
        // from /Bulk.
        objects.push_back((secret ? "/Bulk/secret/" : "/Bulk/item") + std::to_string(i));
        expected += secret ? "D" : "P";
    }
    oxadmin_context ben = login("ben", kUserPassword);
    // All 10000 go in a single call, and the results come back in request order.
    EXPECT_EQ(decide(ben, objects, "T"), expected);
    logout(ben);
}

}  // namespace
