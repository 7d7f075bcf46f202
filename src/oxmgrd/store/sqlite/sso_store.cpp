/*
 * Runs the single sign-on resource, membership and credential queries on a SQLite connection. Each
 * query is a pooled Statement written with SQLite's own ?n parameters, which sqliteParameters
 * passes through unchanged. Reads step through the rows and turn them into SsoResource values,
 * names or SsoCredential values.
 */
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sso_sql.h"
#include "oxmgrd/store/sqlite/sqlite_store.h"

namespace oxmgrd::sqlite {

using sql::credentialFrom;

std::optional<std::int64_t> SqliteSsoStore::addResource(SsoKind kind, const std::string& name,
                                                  const std::string& description) {
    Statement insert = db_.prepare("INSERT INTO sso_resources (name, is_group, description) VALUES (?1, ?2, ?3)");
    insert.bind(1, name).bind(2, sql::ssoKindColumn(kind)).bind(3, description);
    // Returns nullopt when a constraint refuses the row, such as a name already taken; otherwise
    // returns the new rowid.
    return insert.insertUnlessTaken();
}

std::optional<SsoResource> SqliteSsoStore::findResource(SsoKind kind, const std::string& name) {
    Statement q = db_.prepare("SELECT id, name, description FROM sso_resources WHERE is_group = ?1 AND name = ?2");
    q.bind(1, sql::ssoKindColumn(kind)).bind(2, name);
    // No row means no resource of that kind has the name.
    if (!q.step()) return std::nullopt;
    return SsoResource{q.integer(0), kind, q.text(1), q.text(2)};
}

std::vector<std::string> SqliteSsoStore::listResources(SsoKind kind) {
    Statement q = db_.prepare("SELECT name FROM sso_resources WHERE is_group = ?1 ORDER BY name");
    q.bind(1, sql::ssoKindColumn(kind));
    return sql::column(q);
}

std::vector<std::string> SqliteSsoStore::membersOf(std::int64_t groupRef) {
    Statement q = db_.prepare(
        "SELECT r.name FROM sso_group_members m JOIN sso_resources r ON r.id = m.resource_ref"
        " WHERE m.group_ref = ?1 ORDER BY r.name");
    q.bind(1, groupRef);
    return sql::column(q);
}

std::vector<SsoCredential> SqliteSsoStore::credentialsOf(std::int64_t principalRef) {
    // is_group 0 sorts first, so web resources come before groups, each group of rows in name
    // order.
    Statement q = db_.prepare(OX_CREDENTIAL_SELECT " WHERE c.principal_ref = ?1 ORDER BY r.is_group, r.name");
    q.bind(1, principalRef);
    std::vector<SsoCredential> out;
    while (q.step()) out.push_back(credentialFrom(q));
    return out;
}

}  // namespace oxmgrd::sqlite
