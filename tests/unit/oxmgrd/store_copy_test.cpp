// A store copied from SQLite to PostgreSQL and back holds the same rows in every table, reads the
// same through the store's operations, and hands out ids above the copied ones; a copy that
// differs from its source is caught by the comparison.
#include "oxmgrd/store/postgresql/pg_store.h"
#include "oxmgrd/store/sqlite/sqlite_store.h"
#include "oxmgrd/store/store_copy.h"
#include "oxmgrd/store/store_tables.h"
#include "pg_fixture.h"
#include "runtime/svc/statuses.h"
#include "unit/ikm/test_pki.h"

#include <gtest/gtest.h>

using namespace oxmgrd;
using namespace oxstatus;

namespace {

NewPrincipal user(const std::string& id) {
    NewPrincipal p;
    p.loginId = id;
    p.dn = "cn=" + id + ",o=T";
    p.cn = p.sn = id;
    p.passwordHash = "hash-of-" + id;
    return p;
}

// A row in every table, with what a plain copy in id order would get wrong: an object whose
// parent was made after it, attribute values whose order is their order of addition, NULLs.
void fill(Store& s) {
    Transaction tx(s, true);
    s.setSetting("domain", "T");
    const std::int64_t alice = *s.addPrincipal(user("alice"));
    const std::int64_t bob = *s.addPrincipal(user("bob"));
    s.recordLoginFailure(bob, true, 1700000000);
    const std::int64_t staff = *s.addGroup({"staff", "cn=staff,o=T", "staff", "the staff", "ou=people"});
    s.addMember(staff, alice);
    s.setUserPolicy(alice, "max-login-failures", "5");

    const std::int64_t group = *s.addActionGroup("extra");
    const std::int64_t action = *s.addAction(group, {0, "Z", "Zap", "application"});
    const std::int64_t acl = *s.addAcl("docs");
    AclEntry byUser{kEntryUser, alice, "alice", "Tr", {*s.findAction(*s.findActionGroup("primary"), "r")}};
    AclEntry byGroup{kEntryGroup, staff, "staff", "[extra]Z", {action}};
    s.replaceAcl(acl, "documents", {byUser, byGroup, {kEntryAnyOther, 0, "", "T", {}}});
    for (const char* v : {"zeta", "alpha", "mid"}) s.addAttributeValue(AttributeOwner::Acl, acl, "order", v);

    const std::int64_t popId = *s.addPop("hours");
    Pop pop = *s.findPop("hours");
    pop.warnMode = true;
    pop.networks = {{"10.0.0.0", "255.0.0.0", 2}};
    s.replacePop(pop);
    s.addAttributeValue(AttributeOwner::Pop, popId, "owner", "ops");
    const std::int64_t rule = *s.addRule({0, "weekday", "", "true", "not today"});

    const std::int64_t a = *s.addObject({"/a", std::nullopt, true, 0, "", true});
    const std::int64_t b = *s.addObject({"/b", std::nullopt, true, 0, "", true});
    s.moveObject(a, "/a", "/b/a", b);  // the child's id is now below its parent's
    s.attachPolicy(a, PolicyKind::Acl, acl);
    s.attachPolicy(b, PolicyKind::Pop, popId);
    s.attachPolicy(b, PolicyKind::Rule, rule);
    s.addAttributeValue(AttributeOwner::Object, a, "label", "secret");

    const std::int64_t web = *s.sso().addResource(SsoKind::WebResource, "payroll", "");
    const std::int64_t sgroup = *s.sso().addResource(SsoKind::Group, "finance", "money");
    s.sso().addMember(sgroup, web);
    s.sso().addCredential({alice, web, SsoKind::WebResource, "payroll", std::nullopt, "sealed"});
    s.putServer({"web-1", "front", "alice", "h1", 7234, 0, 0, true}, 1700000000, false);
    s.addDomain({0, "Branch", "", "Branch.0123456789abcdef.db"});
    s.addAuditRecord({0, 1700000001, "alice", "10.1.2.3", "userCreate", "bob", true, 0, ""});
    tx.commit();
}

class StoreCopyTest : public oxmgrd_test::PgTest {
protected:
    std::unique_ptr<Store> pg(const std::string& schema) {
        return postgresql::PgStore::open(location(), schema + std::to_string(::getpid()), Store::Mode::Create);
    }
    testpki::TempDir dir;
};

TEST_F(StoreCopyTest, ToPostgresqlAndBackEveryTableTheSame) {
    std::unique_ptr<Store> original = sqlite::SqliteStore::open(dir.file("a.db"), Store::Mode::Create);
    fill(*original);
    std::unique_ptr<Store> there = pg("copy_there_");
    const std::vector<CopiedTable> tables = copyStore(*original, *there);
    EXPECT_EQ(tables.size(), original->tables().names().size());
    EXPECT_EQ(compareStores(*original, *there), "");

    std::unique_ptr<Store> back = sqlite::SqliteStore::open(dir.file("b.db"), Store::Mode::Create);
    copyStore(*there, *back);
    EXPECT_EQ(compareStores(*original, *back), "");

    // What the handlers read of the copy is what they read of the original.
    Transaction tx(*there, true);
    EXPECT_EQ(there->attributeValues(AttributeOwner::Acl, there->findAcl("docs")->id, "order"),
              (std::vector<std::string>{"zeta", "alpha", "mid"}));
    ASSERT_EQ(there->findAcl("docs")->entries.size(), 3u);
    EXPECT_EQ(there->findObject("/b/a")->aclRef, there->findAcl("docs")->id);
    EXPECT_TRUE(there->findPrincipal("bob")->lockedAt.has_value());
    Transaction source(*original, false);
    EXPECT_EQ(there->policyGeneration(), original->policyGeneration());
    // New rows take ids above the copied ones.
    EXPECT_TRUE(there->addPrincipal(user("carol")).has_value());
    EXPECT_TRUE(there->addAcl("more").has_value());
    EXPECT_TRUE(there->addAttributeValue(AttributeOwner::Acl, there->findAcl("docs")->id, "order", "last"));
    there->addAuditRecord({0, 1700000002, "carol", "", "bind", "", true, 0, ""});
    tx.commit();
}

TEST_F(StoreCopyTest, ACopyThatDiffersIsCaught) {
    std::unique_ptr<Store> original = sqlite::SqliteStore::open(dir.file("a.db"), Store::Mode::Create);
    fill(*original);
    struct Case {
        const char* expected;
        void (*tamper)(Store&);
    } cases[] = {
        {"table principals: the rows differ",
         [](Store& s) { s.setFlag(s.findPrincipal("alice")->id, kAccountValid, false); }},
        {"table groups: 1 rows against 2", [](Store& s) { s.addGroup({"extra", "cn=extra,o=T", "extra", "", ""}); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::unique_ptr<Store> there = pg("copy_differs_" + std::to_string(++n) + "_");
        copyStore(*original, *there);
        Transaction tx(*there, true);
        c.tamper(*there);
        tx.commit();
        EXPECT_EQ(compareStores(*original, *there), c.expected);
    }
}

}  // namespace
