// The store's directory operations that compare names, each backend its own way: registry
// entries, groups found by id or DN, listings and members by name (the rest is in sql_store.h).
// Prepared statements only; the text of a statement never depends on input.
#include "oxmgrd/store/directory_sql.h"
#include "oxmgrd/store/sqlite/sqlite_store.h"

namespace oxmgrd::sqlite {

using sql::column;

// --- users ---

std::optional<std::int64_t> SqliteStore::findUserRegistryEntry(const std::string& dn) {
    Statement q = db_.prepare("SELECT id FROM principals WHERE dn = ?1 AND is_user = 0");
    q.bind(1, dn);
    return sql::firstId(q);
}

// The comparison with ?3 uses the column's collation (NOCASE), the order of ORDER BY.
std::vector<std::string> SqliteStore::listPrincipals(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                               const std::string& after) {
    Statement q = db_.prepare(
        by == ListBy::Id
            ? "SELECT login_id FROM principals WHERE is_user = 1 AND login_id LIKE ?1 ESCAPE '\\'"
              " AND (?3 = '' OR login_id > ?3) ORDER BY login_id LIMIT ?2"
            : "SELECT dn FROM principals WHERE is_user = 1 AND dn LIKE ?1 ESCAPE '\\'"
              " AND (?3 = '' OR dn > ?3) ORDER BY dn LIMIT ?2");
    q.bind(1, likePattern).bind(2, static_cast<std::int64_t>(limit)).bind(3, after);
    return column(q);
}

// --- groups ---

std::optional<Group> SqliteStore::findGroupRecord(const std::string& groupId) {
    Statement q = db_.prepare(
        "SELECT id, group_id, dn, cn, description, container FROM groups WHERE group_id = ?1 AND is_group = 1");
    q.bind(1, groupId);
    return sql::groupFrom(q);
}

std::optional<Group> SqliteStore::findGroupByDn(const std::string& dn) {
    Statement q = db_.prepare(
        "SELECT id, group_id, dn, cn, description, container FROM groups WHERE dn = ?1 AND is_group = 1");
    q.bind(1, dn);
    return sql::groupFrom(q);
}

std::optional<std::int64_t> SqliteStore::findGroupRegistryEntry(const std::string& dn) {
    Statement q = db_.prepare("SELECT id FROM groups WHERE dn = ?1 AND is_group = 0");
    q.bind(1, dn);
    return sql::firstId(q);
}

std::vector<std::string> SqliteStore::listGroups(const std::string& likePattern, ListBy by, std::uint32_t limit,
                                           const std::string& after) {
    Statement q = db_.prepare(
        by == ListBy::Id
            ? "SELECT group_id FROM groups WHERE is_group = 1 AND group_id LIKE ?1 ESCAPE '\\'"
              " AND (?3 = '' OR group_id > ?3) ORDER BY group_id LIMIT ?2"
            : "SELECT dn FROM groups WHERE is_group = 1 AND dn LIKE ?1 ESCAPE '\\'"
              " AND (?3 = '' OR dn > ?3) ORDER BY dn LIMIT ?2");
    q.bind(1, likePattern).bind(2, static_cast<std::int64_t>(limit)).bind(3, after);
    return column(q);
}

std::vector<std::string> SqliteStore::membersOf(std::int64_t groupRef) {
    Statement q = db_.prepare(
        "SELECT p.login_id FROM memberships m JOIN principals p ON p.id = m.principal_ref"
        " WHERE m.group_ref = ?1 AND p.is_user = 1 ORDER BY p.login_id");
    q.bind(1, groupRef);
    return column(q);
}

}  // namespace oxmgrd::sqlite
