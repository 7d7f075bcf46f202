/*
 * Tests the SQLite-backed store. It checks how numbered $N parameters become ?N, and what a new
 * store file looks like: WAL journal, 0600 permissions, every expected table and the newest schema
 * version. It also checks that migrations run once each, that a newer schema is refused and that a
 * failing migration rolls back. The fixture-based tests cover principals, groups, memberships,
 * settings and transactions. They take the store and the principals admin, deleg and plain, plus
 * the group admins, from StoreFixture, and open a Transaction before touching the store.
 */
#include "runtime/svc/statuses.h"
#include "store_fixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace oxmgrd;
using namespace oxstatus;
using oxmgrd::sqlite::Database;
using oxmgrd::sqlite::SqliteStore;
using oxmgrd::sqlite::Statement;
using oxmgrd::sqlite::storeMigrations;

namespace {

// Expects the query to return at least one row, such as SELECT COUNT(*), and returns that row's
// first column; the result of step() is ignored, so a query with no rows gives no meaningful
// value.
std::int64_t count(Database& db, const char* sql) {
    Statement q = db.prepare(sql);
    q.step();
    return q.integer(0);
}

// SQL shared with the PostgreSQL backend numbers its parameters $1, $2: SQLite gets ?1, ?2, and
// quoted text keeps its dollars.
TEST(StoreSql, PostgresParametersBindByTheirNumber) {
    // Each case pairs a statement in PostgreSQL style with the text SQLite should get. The last
    // case shows that $name, an existing ?1 and a lone $ pass through untouched.
    struct Case {
        const char* given;
        const char* sqlite;
    } cases[] = {
        {"SELECT $2, $1", "SELECT ?2, ?1"},
        {"SELECT '$1', \"$2\", $3", "SELECT '$1', \"$2\", ?3"},
        {"SELECT 'it''s $1', $1", "SELECT 'it''s $1', ?1"},
        {"SELECT $name, ?1, $", "SELECT $name, ?1, $"},
    };
    // The input text is streamed on failure so the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(oxmgrd::sqlite::sqliteParameters(c.given), c.sqlite) << c.given;

    testpki::TempDir dir;
    auto store = SqliteStore::open(dir.file("store.db"), Store::Mode::Create);
    // Binding "a" to position 1 and "b" to position 2 gives "b" then the literal "$1" then "a", so
    // "b$1a". The quoted $1 stayed text, and each $N reached bind position N.
    Statement q = store->db().prepare("SELECT $2 || '$1' || $1");
    q.bind(1, std::string_view("a")).bind(2, std::string_view("b"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), "b$1a");
}

TEST(StoreSchema, ANewStoreIsPrivateInWalModeAtTheLatestVersion) {
    testpki::TempDir dir;
    const std::string path = dir.file("store.db");
    auto store = SqliteStore::open(path, Store::Mode::Create);
    // A freshly created store is expected at the version of the last entry in storeMigrations().
    EXPECT_EQ(store->schemaVersion(), storeMigrations().back().version);
    Statement mode = store->db().prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
    for (const char* table : {"principals", "groups", "memberships", "settings", "schema_migrations"}) {
        // The table name is bound as ?1, so step() returns true only if sqlite_master holds a
        // table of that name.
        Statement q = store->db().prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        EXPECT_TRUE(q.bind(1, table).step()) << table;
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared: 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Create never takes over an existing file; Existing never makes one.
    EXPECT_THROW(SqliteStore::open(path, Store::Mode::Create), StoreError);
    // Both calls must throw StoreError rather than return a store.
    EXPECT_THROW(SqliteStore::open(dir.file("missing.db"), Store::Mode::Existing), StoreError);
}

TEST(StoreSchema, MigratesOnlyWhatIsMissingAndRefusesANewerStore) {
    // v2 repeats v1's migration so both lists share a history. Its second migration inserts
    // exactly one row, which later counts use to show it ran once.
    const Migration v1[] = {{1, "one", "CREATE TABLE t (x INTEGER)"}};
    const Migration v2[] = {v1[0], {2, "two", "ALTER TABLE t ADD COLUMN y INTEGER; INSERT INTO t VALUES (1, 2)"}};
    testpki::TempDir dir;
    const std::string path = dir.file("store.db");
    // The store returned here is a temporary, released at the end of this statement, before the
    // file is opened again.
    EXPECT_EQ(SqliteStore::open(path, Store::Mode::Create, v1)->schemaVersion(), 1);
    {
        auto store = SqliteStore::open(path, Store::Mode::Existing, v2);
        EXPECT_EQ(store->schemaVersion(), 2);
        // One row per applied migration: two migrations give two rows.
        EXPECT_EQ(count(store->db(), "SELECT COUNT(*) FROM schema_migrations"), 2);
    }
    // Opening again applies nothing twice.
    EXPECT_EQ(count(SqliteStore::open(path, Store::Mode::Existing, v2)->db(), "SELECT COUNT(*) FROM t"), 1);
    // Opening a version-2 store with only v1 must fail with kStoreTooNew; reaching the next line
    // means the open succeeded, which is recorded as a failure.
    try {
        SqliteStore::open(path, Store::Mode::Existing, v1);
        ADD_FAILURE() << "a store newer than the server was opened";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.status(), oxstatus::kStoreTooNew);
    }
    // A failing migration leaves the store as it was.
    const Migration broken[] = {v2[0], v2[1], {3, "three", "CREATE TABLE u (x); THIS IS NOT SQL"}};
    // Migration 3 creates table u before its invalid statement. The checks below, version still 2
    // and no u in sqlite_master, show the whole attempt rolled back.
    EXPECT_THROW(SqliteStore::open(path, Store::Mode::Existing, broken), StoreError);
    auto store = SqliteStore::open(path, Store::Mode::Existing, v2);
    EXPECT_EQ(store->schemaVersion(), 2);
    EXPECT_EQ(count(store->db(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'u'"), 0);
}

// A domain made by a server with schema 1 keeps its users when a newer server opens it.
TEST(StoreSchema, Version1UsersSurviveTheMigrationToVersion2) {
    testpki::TempDir dir;
    const std::string path = dir.file("store.db");
    {
        // first(1) limits the list to the first migration, giving a store at schema 1.
        auto old = SqliteStore::open(path, Store::Mode::Create, storeMigrations().first(1));
        // Uses only schema-1 columns. The updated_at of 200 is what passwordChangedAt is later
        // expected to equal.
        old->db().exec(
            "INSERT INTO principals (login_id, dn, password_hash, flags, created_at, updated_at)"
            " VALUES ('veteran', 'cn=veteran,o=T', 'h', 3, 100, 200)");
    }
    // No migration list is passed, so this open applies the remaining default migrations.
    auto store = SqliteStore::open(path, Store::Mode::Existing);
    EXPECT_EQ(store->schemaVersion(), storeMigrations().back().version);
    std::optional<Principal> p = store->findPrincipal("veteran");
    ASSERT_TRUE(p);
    // These are the values an upgraded schema-1 row is expected to carry: mechanism "DCE", zero
    // failed logins and no lock time.
    EXPECT_EQ(p->authMech, "DCE");
    EXPECT_EQ(p->passwordChangedAt, 200);  // the age of a password counts from its last change
    EXPECT_EQ(p->failedLogins, 0);
    EXPECT_FALSE(p->lockedAt);
}

using StoreTest = oxmgrd_test::StoreFixture;

// A delete without the registry flag keeps the entry (and its DN) but frees the user id, drops
// memberships and the user's policy; the entry can be imported under another id.
TEST_F(StoreTest, RegistryEntriesOutliveTheirUsers) {
    Transaction tx(*store, true);
    store->setUserPolicy(plain.id, "MinPasswordLength", "3");
    store->addMember(admins, plain.id);
    store->deletePrincipal(plain.id, false);
    EXPECT_FALSE(store->findPrincipal("plain"));
    EXPECT_FALSE(store->findPrincipalByDn("cn=plain,o=T"));
    ASSERT_EQ(store->findUserRegistryEntry("cn=plain,o=T"), plain.id);
    Statement key = store->db().prepare("SELECT login_id FROM principals WHERE id = ?1");
    key.bind(1, plain.id);
    ASSERT_TRUE(key.step());
    // The byte 0x1f, then "registry-", then the id: an id of 7 gives "\x1fregistry-7".
    std::string registryKey = "\x1f" "registry-";  // as stores of before hold them
    registryKey += std::to_string(plain.id);
    EXPECT_EQ(key.text(0), registryKey);
    EXPECT_EQ(count(store->db(), "SELECT COUNT(*) FROM user_policy"), 0);
    // plain's membership was dropped by the delete, so admin is left as the only member.
    EXPECT_EQ(store->membersOf(admins), std::vector<std::string>{"admin"});
    // The registry-only row is not listed as a principal.
    EXPECT_EQ(store->listPrincipals("%", ListBy::Id, 100), (std::vector<std::string>{"admin", "deleg"}));

    // "ADMIN" matches the existing admin regardless of case, so the import is refused.
    EXPECT_FALSE(store->importPrincipal(plain.id, "ADMIN", kAccountValid));  // a taken id
    ASSERT_TRUE(store->importPrincipal(plain.id, "plain2", kAccountValid));
    EXPECT_TRUE(store->passwordHash(plain.id));
    // With the registry flag set, the entry goes too, and its DN no longer resolves.
    store->deletePrincipal(plain.id, true);
    EXPECT_FALSE(store->findUserRegistryEntry("cn=plain,o=T"));
}

TEST_F(StoreTest, NamesAreUniqueRegardlessOfCase) {
    Transaction tx(*store, true);
    NewPrincipal p;
    p.loginId = "PLAIN";
    p.dn = "cn=other,o=T";
    // "PLAIN" collides with the fixture's "plain" even though its DN is new.
    EXPECT_FALSE(store->addPrincipal(p));
    p.loginId = "other";
    p.dn = "CN=PLAIN,O=T";
    // Here the login is new but the DN differs from plain's only in case, which is still a
    // collision.
    EXPECT_FALSE(store->addPrincipal(p));
    p.dn = "cn=other,o=T";
    EXPECT_TRUE(store->addPrincipal(p));
    // "Administrators" collides with the existing administrators group.
    EXPECT_FALSE(store->addGroup({"Administrators", "cn=x,o=T", "", "", ""}));

    std::optional<Principal> found = store->findPrincipal("Plain");
    ASSERT_TRUE(found);
    // Lookup in any case returns the spelling as stored.
    EXPECT_EQ(found->loginId, "plain");
    EXPECT_EQ(found->dn, "cn=plain,o=T");
    EXPECT_TRUE(store->passwordHash(found->id));
    EXPECT_FALSE(store->passwordHash(store->findPrincipal("other")->id));  // made without a password
    EXPECT_FALSE(store->findPrincipal("nobody"));
}

TEST_F(StoreTest, MembershipsAndSettings) {
    Transaction tx(*store, true);
    const char* const adminsOnly[] = {kAdministratorsGroup};
    const char* const either[] = {kAdministratorsGroup, kDelegatorsGroup};
    // isMemberOfAny is true when the principal belongs to at least one listed group: deleg is in
    // delegators only, and plain in neither.
    EXPECT_TRUE(store->isMemberOfAny(admin.id, adminsOnly));
    EXPECT_FALSE(store->isMemberOfAny(deleg.id, adminsOnly));
    EXPECT_TRUE(store->isMemberOfAny(deleg.id, either));
    EXPECT_FALSE(store->isMemberOfAny(plain.id, either));
    EXPECT_FALSE(store->addMember(admins, admin.id));  // already a member
    EXPECT_TRUE(store->addMember(admins, deleg.id));
    // deleg now belongs to both groups; the expected list is in alphabetical order.
    EXPECT_EQ(store->groupsOf(deleg.id), (std::vector<std::string>{"administrators", "delegators"}));

    EXPECT_FALSE(store->setting("domain"));
    store->setSetting("domain", "One");
    // The second setSetting replaces the value instead of failing or adding a second row.
    store->setSetting("domain", "Two");
    EXPECT_EQ(store->setting("domain"), "Two");
}

TEST_F(StoreTest, UncommittedTransactionsLeaveNoTrace) {
    {
        // The transaction is destroyed without a commit, so the write is discarded.
        Transaction tx(*store, true);
        store->setSetting("kept", "no");
    }
    {
        // A fresh transaction must not see the discarded value.
        Transaction tx(*store, false);
        EXPECT_FALSE(store->setting("kept"));
    }
}

}  // namespace
