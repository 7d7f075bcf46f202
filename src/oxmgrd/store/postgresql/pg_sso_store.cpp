/*
 * Keeps the SSO resources on PostgreSQL: it adds one, finds one by kind and name, and lists names,
 * group members and a principal's credentials. A resource's kind is stored in the is_group column
 * through sql::ssoKindColumn. Each comparison and order of names goes through ox_fold under the C
 * collation, so neither ASCII case nor the database's locale changes the results.
 */
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sso_sql.h"
#include "oxmgrd/store/postgresql/pg_store.h"

namespace oxmgrd::postgresql {

using sql::credentialFrom;

std::optional<std::int64_t> PgSsoStore::addResource(SsoKind kind, const std::string& name,
                                                  const std::string& description) {
    PgStatement insert = db_.prepare("INSERT INTO sso_resources (name, is_group, description) VALUES ($1, $2, $3) RETURNING id");
    insert.bind(1, name).bind(2, sql::ssoKindColumn(kind)).bind(3, description);
    // Nullopt when a unique constraint refused the row; runUnlessTaken puts an open transaction's
    // statement under its own savepoint, and step reads the RETURNING id.
    if (!insert.runUnlessTaken() || !insert.step()) return std::nullopt;
    return insert.integer(0);
}

std::optional<SsoResource> PgSsoStore::findResource(SsoKind kind, const std::string& name) {
    PgStatement q = db_.prepare("SELECT id, name, description FROM sso_resources WHERE is_group = $1 AND ox_fold(name) = ox_fold($2)");
    q.bind(1, sql::ssoKindColumn(kind)).bind(2, name);
    if (!q.step()) return std::nullopt;
    return SsoResource{q.integer(0), kind, q.text(1), q.text(2)};
}

std::vector<std::string> PgSsoStore::listResources(SsoKind kind) {
    PgStatement q = db_.prepare("SELECT name FROM sso_resources WHERE is_group = $1 ORDER BY ox_fold(name) COLLATE \"C\"");
    q.bind(1, sql::ssoKindColumn(kind));
    return sql::column(q);
}

std::vector<std::string> PgSsoStore::membersOf(std::int64_t groupRef) {
    PgStatement q = db_.prepare(
        "SELECT r.name FROM sso_group_members m JOIN sso_resources r ON r.id = m.resource_ref"
        " WHERE m.group_ref = $1 ORDER BY ox_fold(r.name) COLLATE \"C\"");
    q.bind(1, groupRef);
    return sql::column(q);
}

std::vector<SsoCredential> PgSsoStore::credentialsOf(std::int64_t principalRef) {
    // Sorted by kind first, in is_group's order, then by folded name, so the resources of one kind
    // come together.
    PgStatement q = db_.prepare(OX_CREDENTIAL_SELECT " WHERE c.principal_ref = $1 ORDER BY r.is_group, ox_fold(r.name) COLLATE \"C\"");
    q.bind(1, principalRef);
    std::vector<SsoCredential> out;
    while (q.step()) out.push_back(credentialFrom(q));
    return out;
}

}  // namespace oxmgrd::postgresql
