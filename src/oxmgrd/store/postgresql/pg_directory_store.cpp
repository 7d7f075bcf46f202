// The store's directory operations that compare names, each backend its own way: registry
// entries, groups found by id or DN, listings and members by name (the rest is in sql_store.h).
// Prepared statements only; the text of a statement never depends on input.
#include "oxmgrd/store/directory_sql.h"
#include "oxmgrd/store/postgresql/pg_store.h"

namespace oxmgrd::postgresql {

using sql::column;

// --- users ---

std::optional<std::int64_t> PgStore::findUserRegistryEntry(const std::string& dn) {
    PgStatement q = db_.prepare("SELECT id FROM principals WHERE ox_fold(dn) = ox_fold($1) AND is_user = 0");
    q.bind(1, dn);
    return sql::firstId(q);
}

// As on SQLite: names compared and ordered by their ASCII-folded bytes (ox_fold, COLLATE "C"),
// LIKE without regard to ASCII case.
std::vector<std::string> PgStore::listPrincipals(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                               const std::string& after) {
    PgStatement q = db_.prepare(
        by == ListBy::Id
            ? "SELECT login_id FROM principals WHERE is_user = 1 AND ox_fold(login_id) LIKE ox_fold($1) ESCAPE '\\'"
              " AND ($3 = '' OR ox_fold(login_id) COLLATE \"C\" > ox_fold($3)) ORDER BY ox_fold(login_id) COLLATE \"C\""
              " LIMIT $2"
            : "SELECT dn FROM principals WHERE is_user = 1 AND ox_fold(dn) LIKE ox_fold($1) ESCAPE '\\'"
              " AND ($3 = '' OR ox_fold(dn) COLLATE \"C\" > ox_fold($3)) ORDER BY ox_fold(dn) COLLATE \"C\" LIMIT $2");
    q.bind(1, likePattern).bind(2, static_cast<std::int64_t>(limit)).bind(3, after);
    return column(q);
}

// --- groups ---

std::optional<Group> PgStore::findGroupRecord(const std::string& groupId) {
    PgStatement q = db_.prepare(
        "SELECT id, group_id, dn, cn, description, container FROM groups WHERE ox_fold(group_id) = ox_fold($1) AND is_group = 1");
    q.bind(1, groupId);
    return sql::groupFrom(q);
}

std::optional<Group> PgStore::findGroupByDn(const std::string& dn) {
    PgStatement q = db_.prepare(
        "SELECT id, group_id, dn, cn, description, container FROM groups WHERE ox_fold(dn) = ox_fold($1) AND is_group = 1");
    q.bind(1, dn);
    return sql::groupFrom(q);
}

std::optional<std::int64_t> PgStore::findGroupRegistryEntry(const std::string& dn) {
    PgStatement q = db_.prepare("SELECT id FROM groups WHERE ox_fold(dn) = ox_fold($1) AND is_group = 0");
    q.bind(1, dn);
    return sql::firstId(q);
}

std::vector<std::string> PgStore::listGroups(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                           const std::string& after) {
    PgStatement q = db_.prepare(
        by == ListBy::Id
            ? "SELECT group_id FROM groups WHERE is_group = 1 AND ox_fold(group_id) LIKE ox_fold($1) ESCAPE '\\'"
              " AND ($3 = '' OR ox_fold(group_id) COLLATE \"C\" > ox_fold($3)) ORDER BY ox_fold(group_id) COLLATE \"C\""
              " LIMIT $2"
            : "SELECT dn FROM groups WHERE is_group = 1 AND ox_fold(dn) LIKE ox_fold($1) ESCAPE '\\'"
              " AND ($3 = '' OR ox_fold(dn) COLLATE \"C\" > ox_fold($3)) ORDER BY ox_fold(dn) COLLATE \"C\" LIMIT $2");
    q.bind(1, likePattern).bind(2, static_cast<std::int64_t>(limit)).bind(3, after);
    return column(q);
}

std::vector<std::string> PgStore::membersOf(std::int64_t groupRef) {
    PgStatement q = db_.prepare(
        "SELECT p.login_id FROM memberships m JOIN principals p ON p.id = m.principal_ref"
        " WHERE m.group_ref = $1 AND p.is_user = 1 ORDER BY ox_fold(p.login_id) COLLATE \"C\"");
    q.bind(1, groupRef);
    return column(q);
}

}  // namespace oxmgrd::postgresql
