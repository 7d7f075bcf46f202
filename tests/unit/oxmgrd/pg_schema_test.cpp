// The store's schema on PostgreSQL: migrations applied once (also by servers starting together),
// a newer schema refused, names unique without regard to ASCII case alone, and the triggers that
// keep ACLs, credentials and the policy generation right.
#include "oxmgrd/store/postgresql/pg_schema.h"
#include "pg_fixture.h"
#include "runtime/svc/statuses.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace oxmgrd;
using namespace oxstatus;
using namespace oxmgrd::postgresql;

namespace {

using PgSchema = oxmgrd_test::PgTest;

std::unique_ptr<PgConnection> storeIn(const PgLocation& where, const std::string& schema) {
    auto db = std::make_unique<PgConnection>(where);
    useSchema(*db, schema, true);
    migrate(*db);
    return db;
}

std::int64_t count(PgConnection& db, const char* sql, const std::vector<PgParam>& params = {}) {
    return db.run(sql, params).integer(0, 0);
}

TEST_F(PgSchema, MigratesOnceAndRefusesANewerStore) {
    // Two servers over one new database start together: one migrates, the other waits and finds
    // it done.
    std::vector<std::thread> servers;
    std::vector<int> versions(2, -1);
    std::vector<std::string> errors(2);
    for (int i = 0; i < 2; ++i)
        servers.emplace_back([&, i] {
            try {
                PgConnection db(location());
                useSchema(db, "migrate_once", true);
                versions[static_cast<std::size_t>(i)] = migrate(db);
            } catch (const StoreError& e) {
                errors[static_cast<std::size_t>(i)] = e.what();
            }
        });
    for (std::thread& t : servers) t.join();
    const int latest = storeMigrations().back().version;
    EXPECT_EQ(versions, std::vector<int>(2, latest)) << errors[0] << " / " << errors[1];

    PgConnection db(location());
    useSchema(db, "migrate_once", false);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM schema_migrations"), latest);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM objects WHERE name = '/'"), 1);

    db.run("INSERT INTO schema_migrations VALUES ($1, 'from a newer server', 0)", {std::to_string(latest + 1)});
    try {
        migrate(db);
        ADD_FAILURE() << "a newer store was used";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.status(), oxstatus::kStoreTooNew);
    }

    try {
        PgConnection other(location());
        useSchema(other, "no_such_store", false);
        ADD_FAILURE() << "a missing store was taken for an empty one";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.status(), oxstatus::kStoreFailure);
    }
}

TEST_F(PgSchema, NamesAreUniqueIgnoringAsciiCaseOnly) {
    auto db = storeIn(location(), "names");
    const char* addUser =
        "INSERT INTO principals (login_id, dn, created_at, updated_at) VALUES ($1, $2, 0, 0) ON CONFLICT DO NOTHING";
    const struct {
        const char* login;
        const char* dn;
        std::uint64_t added;
    } cases[] = {
        {"Alice", "cn=Alice,o=T", 1},
        {"aLICE", "cn=other,o=T", 0},    // the same login id
        {"bob", "CN=ALICE,O=T", 0},      // the same DN
        {"\xC3\x84nne", "cn=a1,o=T", 1},  // "Änne": only A-Z fold
        {"\xC3\xA4nne", "cn=a2,o=T", 1},  // "änne" is another name
    };
    for (const auto& c : cases)
        EXPECT_EQ(db->run(addUser, {std::string(c.login), std::string(c.dn)}).changed(), c.added) << c.login;
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM principals WHERE ox_fold(login_id) = ox_fold($1)", {std::string("ALICE")}),
              1);
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM principals WHERE ox_fold(login_id) LIKE ox_fold($1) ESCAPE '\\'",
                    {std::string("a%")}),
              1);
    // Object names are exact.
    db->run("INSERT INTO objects (name, parent_ref) VALUES ('/App', 1)");
    EXPECT_EQ(db->run("INSERT INTO objects (name, parent_ref) VALUES ('/app', 1)").changed(), 1u);
}

TEST_F(PgSchema, TriggersKeepAclsCredentialsAndTheGenerationRight) {
    auto db = storeIn(location(), "triggers");
    auto generation = [&] { return count(*db, "SELECT value FROM policy_generation"); };
    const std::int64_t user = db->run(
                                     "INSERT INTO principals (login_id, dn, flags, created_at, updated_at)"
                                     " VALUES ('u', 'cn=u', 7, 0, 0) RETURNING id")
                                  .integer(0, 0);
    const std::int64_t acl = db->run("INSERT INTO acls (name) VALUES ('a') RETURNING id").integer(0, 0);
    db->run("INSERT INTO acl_entries (acl_ref, position, type, principal_ref, permissions) VALUES ($1, 0, 3, $2, 'T')",
            {std::to_string(acl), std::to_string(user)});
    const std::int64_t resource =
        db->run("INSERT INTO sso_resources (name, is_group) VALUES ('web', 0) RETURNING id").integer(0, 0);
    db->run("INSERT INTO sso_credentials (principal_ref, resource_ref, sealed_password) VALUES ($1, $2, 'x')",
            {std::to_string(user), std::to_string(resource)});

    // Login bookkeeping is no policy change; a rename is.
    std::int64_t before = generation();
    db->run("UPDATE principals SET failed_logins = failed_logins + 1 WHERE id = $1", {std::to_string(user)});
    EXPECT_EQ(generation(), before);
    db->run("UPDATE principals SET login_id = 'v' WHERE id = $1", {std::to_string(user)});
    EXPECT_GT(generation(), before);

    // Clearing the single sign-on flag takes the credentials away.
    db->run("UPDATE principals SET flags = 3 WHERE id = $1", {std::to_string(user)});
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM sso_credentials"), 0);

    // A user that stops being one leaves its ACL entries, and the ACL gets a new revision.
    db->run("UPDATE principals SET is_user = 0 WHERE id = $1", {std::to_string(user)});
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM acl_entries"), 0);
    EXPECT_EQ(count(*db, "SELECT revision FROM acls WHERE id = $1", {std::to_string(acl)}), 2);

    // The same through a delete of a group.
    const std::int64_t group =
        db->run("INSERT INTO groups (group_id, dn, created_at) VALUES ('g', 'cn=g', 0) RETURNING id").integer(0, 0);
    db->run("INSERT INTO acl_entries (acl_ref, position, type, group_ref, permissions) VALUES ($1, 0, 2, $2, 'T')",
            {std::to_string(acl), std::to_string(group)});
    db->run("DELETE FROM groups WHERE id = $1", {std::to_string(group)});
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM acl_entries"), 0);
    EXPECT_EQ(count(*db, "SELECT revision FROM acls WHERE id = $1", {std::to_string(acl)}), 3);

    // An attached policy cannot go while attached.
    db->run("UPDATE objects SET acl_ref = $1 WHERE name = '/'", {std::to_string(acl)});
    EXPECT_THROW(db->run("DELETE FROM acls WHERE id = $1", {std::to_string(acl)}), StoreError);
}

}  // namespace
