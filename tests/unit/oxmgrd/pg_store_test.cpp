// The store on PostgreSQL answers as the SQLite store does (names without regard to ASCII case,
// listings in folded order, taken names as results), keeps a transaction going past a refused
// statement under a savepoint, and holds between two connections, as two servers over one
// database have: writes seen at the next transaction, counters that lose no increment, and
// revision-checked rewrites that lose no update.
#include "oxmgrd/store/postgresql/pg_store.h"
#include "pg_fixture.h"
#include "runtime/svc/statuses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace oxmgrd;
using namespace oxstatus;
using namespace oxmgrd::postgresql;

namespace {

class PgStoreTest : public oxmgrd_test::PgTest {
protected:
    void SetUp() override {
        oxmgrd_test::PgTest::SetUp();
        if (IsSkipped()) return;
        schema = "store_" + std::to_string(++made);
        store = PgStore::open(location(), schema, Store::Mode::Create);
    }
    std::unique_ptr<PgStore> connect() { return PgStore::open(location(), schema, Store::Mode::Existing); }

    static NewPrincipal user(const std::string& id) {
        NewPrincipal p;
        p.loginId = id;
        p.dn = "cn=" + id + ",o=T";
        p.cn = p.sn = id;
        return p;
    }

    static inline int made = 0;
    std::string schema;
    std::unique_ptr<PgStore> store;
};

TEST_F(PgStoreTest, DirectoryNamesCompareAndListAsOnSqlite) {
    EXPECT_THROW(PgStore::open(location(), schema, Store::Mode::Create), StoreError) << "made twice";
    EXPECT_THROW(PgStore::open(location(), "store_missing", Store::Mode::Existing), StoreError);

    Transaction tx(*store, true);
    for (const char* id : {"bob", "Alice", "carol", "a_b", "aXb", "\xC3\x84nne"}) ASSERT_TRUE(store->addPrincipal(user(id)));
    EXPECT_FALSE(store->addPrincipal(user("ALICE"))) << "taken, ignoring case";
    // The refused insert left the transaction usable.
    const std::optional<Principal> alice = store->findPrincipal("aLiCe");
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->loginId, "Alice");
    EXPECT_FALSE(store->findPrincipal("\xC3\xA4nne")) << "only ASCII letters fold";
    EXPECT_TRUE(store->findPrincipalByDn("CN=BOB,O=T"));

    const struct {
        const char* pattern;
        std::uint32_t limit;
        const char* after;
        std::vector<std::string> names;
    } listings[] = {
        {"%", 100, "", {"a_b", "Alice", "aXb", "bob", "carol", "\xC3\x84nne"}},
        {"a%", 100, "", {"a_b", "Alice", "aXb"}},
        {"a\\_%", 100, "", {"a_b"}},
        {"A%", 2, "", {"a_b", "Alice"}},
        {"%", 2, "ALICE", {"aXb", "bob"}},
    };
    for (const auto& l : listings)
        EXPECT_EQ(store->listPrincipals(l.pattern, ListBy::Id, l.limit, l.after), l.names) << l.pattern << " " << l.after;

    const std::int64_t staff = *store->addGroup({"Staff", "cn=staff,o=T", "staff", "", ""});
    EXPECT_FALSE(store->addGroup({"STAFF", "cn=other,o=T", "", "", ""}));
    EXPECT_TRUE(store->addMember(staff, alice->id));
    EXPECT_FALSE(store->addMember(staff, alice->id));
    EXPECT_EQ(store->groupsOf(alice->id), std::vector<std::string>{"Staff"});
    const char* const groups[] = {"nobody", "staff"};
    EXPECT_TRUE(store->isMemberOfAny(alice->id, groups));

    // A user deleted but kept in the registry frees the id and can be made a user again.
    store->deletePrincipal(alice->id, false);
    EXPECT_FALSE(store->findPrincipal("alice"));
    EXPECT_TRUE(store->membersOf(staff).empty());
    ASSERT_EQ(store->findUserRegistryEntry("cn=alice,o=t"), alice->id);
    EXPECT_TRUE(store->importPrincipal(alice->id, "alice2", kAccountValid));
    EXPECT_FALSE(store->importPrincipal(store->findPrincipal("bob")->id, "ALICE2", kAccountValid)) << "taken";

    store->setSetting("policy.x", "1");
    store->setSetting("policy.x", "2");
    EXPECT_EQ(store->setting("policy.x"), "2");
    tx.commit();
}

TEST_F(PgStoreTest, PolicyRecordsRoundTripAndRaiseTheGeneration) {
    Transaction tx(*store, true);
    const std::int64_t generation = store->policyGeneration();
    const std::int64_t u = *store->addPrincipal(user("u"));
    const std::int64_t acl = *store->addAcl("Default");
    EXPECT_FALSE(store->addAcl("DEFAULT"));
    const std::int64_t traverse = *store->findAction(1, "T");
    store->replaceAcl(acl, "d", {{kEntryUser, u, "u", "T", {traverse}}, {kEntryAnyOther, 0, "", "", {}}});
    std::optional<Acl> read = store->findAcl("default");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->revision, 2);
    ASSERT_EQ(read->entries.size(), 2u);
    EXPECT_EQ(read->entries[0].id, "u");
    EXPECT_TRUE(store->isActionGranted(traverse));

    for (const char* v : {"z", "a", "m"}) EXPECT_TRUE(store->addAttributeValue(AttributeOwner::Acl, acl, "k", v));
    EXPECT_FALSE(store->addAttributeValue(AttributeOwner::Acl, acl, "k", "a"));
    EXPECT_EQ(store->attributeValues(AttributeOwner::Acl, acl, "k"), (std::vector<std::string>{"z", "a", "m"}));

    const std::int64_t popId = *store->addPop("p");
    Pop pop = *store->findPop("P");
    pop.id = popId;
    pop.networks = {{"10.0.0.0", "255.0.0.0", 2}};
    store->replacePop(pop);
    EXPECT_EQ(store->findPop("p")->networks.size(), 1u);
    ASSERT_TRUE(store->addRule({0, "r", "", "true", ""}));

    const std::int64_t app = *store->addObject({"/App", std::nullopt, true, 0, "", true});
    const std::int64_t dir = *store->addObject({"/App/dir", app, false, 0, "", true});
    ASSERT_TRUE(store->addObject({"/App/dir/file", dir, false, 0, "", true}));
    EXPECT_FALSE(store->addObject({"/App", std::nullopt, true, 0, "", true}));
    ASSERT_TRUE(store->addObject({"/app", std::nullopt, false, 0, "", true})) << "object names are exact";
    store->attachPolicy(dir, PolicyKind::Acl, acl);
    EXPECT_EQ(store->objectsWith(PolicyKind::Acl, acl), std::vector<std::string>{"/App/dir"});
    const std::int64_t moved = *store->addObject({"/Moved", std::nullopt, false, 0, "", true});
    store->moveObject(dir, "/App/dir", "/Moved/dir", moved);
    EXPECT_EQ(store->childObjects(moved), std::vector<std::string>{"/Moved/dir"});
    EXPECT_TRUE(store->objectOrBelowExists("/Moved/dir/file"));

    const PolicyRows rows = store->loadPolicy();
    EXPECT_GT(rows.generation, generation);
    EXPECT_EQ(rows.objects.front().name, "/");
    EXPECT_EQ(rows.acls.size(), 1u);
    EXPECT_EQ(rows.pops.size(), 1u);
    EXPECT_EQ(rows.users.size(), 1u);
    store->attachPolicy(moved + 1, PolicyKind::Acl, std::nullopt);  // the moved dir
    EXPECT_EQ(store->deleteObjectTree("/Moved"), 3u);
    tx.commit();
}

TEST_F(PgStoreTest, SingleSignOnAuditServersAndDomains) {
    Transaction tx(*store, true);
    const std::int64_t u = *store->addPrincipal(user("u"));
    store->setFlag(u, kSsoUser, true);
    SsoStore& sso = store->sso();
    const std::int64_t web = *sso.addResource(SsoKind::WebResource, "Web", "");
    EXPECT_FALSE(sso.addResource(SsoKind::WebResource, "WEB", ""));
    EXPECT_TRUE(sso.addResource(SsoKind::Group, "web", "")) << "groups are another namespace";
    EXPECT_TRUE(sso.addCredential({u, web, SsoKind::WebResource, "", std::nullopt, "sealed"}));
    EXPECT_FALSE(sso.addCredential({u, web, SsoKind::WebResource, "", "x", "sealed"}));
    EXPECT_EQ(sso.credentialsOf(u).size(), 1u);
    store->setFlag(u, kSsoUser, false);
    EXPECT_TRUE(sso.credentialsOf(u).empty()) << "the flag's trigger";

    for (std::int64_t at : {100, 200, 300}) store->addAuditRecord({0, at, "Admin", "", "userCreate", "Bob", at != 200, 0, ""});
    AuditFilter f;
    f.user = "admin";
    f.ok = true;
    const std::vector<AuditRecord> found = store->auditRecords(f);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].at, 300);
    f = {};
    f.object = "BOB";
    f.since = 150;
    f.count = 1;
    EXPECT_EQ(store->auditRecords(f).size(), 1u);
    EXPECT_EQ(store->pruneAuditRecords(250, 0), 2u);

    store->putServer({"srv", "kept", "p", "h1", 1, 0, 0, true}, 1, false);
    store->putServer({"SRV", "lost", "q", "h2", 2, 0, 0, true}, 2, true);
    const std::optional<ServerRecord> server = store->findServer("Srv");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->description, "kept");
    EXPECT_EQ(server->host, "h2");
    EXPECT_TRUE(store->deleteServer("srv"));
    EXPECT_FALSE(store->deleteServer("srv"));

    ASSERT_TRUE(store->addDomain({0, "Sales", "", "sales.1"}));
    EXPECT_FALSE(store->addDomain({0, "SALES", "", "sales.2"}));
    EXPECT_EQ(store->findDomain("sales")->storeFile, "sales.1");
    tx.commit();
}

TEST_F(PgStoreTest, SavepointsUndoOneCommandAndCountChanges) {
    Transaction tx(*store, true);
    store->savepoint("command");
    const std::uint64_t before = store->changeCount();
    ASSERT_TRUE(store->addPrincipal(user("kept")));
    EXPECT_GT(store->changeCount(), before);
    store->release("command");
    store->savepoint("command");
    ASSERT_TRUE(store->addPrincipal(user("undone")));
    store->rollbackTo("command");
    store->release("command");
    // A failing statement breaks the transaction until its savepoint is rolled back to.
    const std::int64_t traverse = *store->findAction(1, "T");
    store->replaceAcl(*store->addAcl("a"), "", {{kEntryAnyOther, 0, "", "T", {traverse}}});
    store->savepoint("command");
    EXPECT_THROW(store->deleteAction(traverse), StoreError) << "an action an ACL grants";
    store->rollbackTo("command");
    store->release("command");
    EXPECT_TRUE(store->inTransaction());
    EXPECT_THROW(store->savepoint("x; DROP SCHEMA"), StoreError);
    tx.commit();
    Transaction read(*store, false);
    EXPECT_TRUE(store->findPrincipal("kept"));
    EXPECT_FALSE(store->findPrincipal("undone"));
}

TEST_F(PgStoreTest, TwoConnectionsShareWritesCountersAndRevisions) {
    std::unique_ptr<PgStore> other = connect();
    std::int64_t id = 0, acl = 0;
    {
        Transaction tx(*store, true);
        id = *store->addPrincipal(user("u"));
        acl = *store->addAcl("a");
        tx.commit();
    }
    {
        Transaction tx(*other, false);
        EXPECT_TRUE(other->findPrincipal("u")) << "a committed write is seen by the next transaction";
    }

    // Failed logins recorded through both at once: every one counts.
    auto fail = [&](PgStore& on) {
        for (int i = 0; i < 25; ++i) {
            Transaction tx(on, true);
            on.recordLoginFailure(id, false, 0);
            tx.commit();
        }
    };
    std::thread a([&] { fail(*store); });
    fail(*other);
    a.join();
    {
        Transaction tx(*store, false);
        EXPECT_EQ(store->findPrincipal("u")->failedLogins, 50);
    }

    // Two writers rewrite the ACL checked against the revision each read: the second waits for
    // the first and then sees the revision it made, so its check fails instead of overwriting.
    Transaction first(*store, true);
    ASSERT_EQ(store->findAcl("a")->revision, 1);
    std::atomic<std::int64_t> seen{0};
    std::thread second([&] {
        Transaction tx(*other, true);
        seen = other->findAcl("a")->revision;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(seen.load(), 0) << "the second writer did not wait";
    store->replaceAcl(acl, "first", {});
    first.commit();
    second.join();
    EXPECT_EQ(seen.load(), 2);
}

}  // namespace
