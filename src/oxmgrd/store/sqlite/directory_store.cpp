// The store's directory operations beyond bootstrap: registry entries, changes to users and
// groups, listings, memberships, login state and per-user policy. Prepared statements only; the
// text of a statement never depends on input.
#include "oxmgrd/store/directory_sql.h"
#include "oxmgrd/store/sqlite/sqlite_store.h"

namespace oxmgrd::sqlite {

namespace {

using sql::epochSeconds;

using sql::column;

}  // namespace

// --- users ---

std::optional<std::int64_t> SqliteStore::findUserRegistryEntry(const std::string& dn) {
    Statement q = db_.prepare("SELECT id FROM principals WHERE dn = ?1 AND is_user = 0");
    q.bind(1, dn);
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

bool SqliteStore::importPrincipal(std::int64_t id, const std::string& loginId, std::uint32_t flags) {
    return sql::importPrincipal(db_, id, loginId, flags);
}

void SqliteStore::deletePrincipal(std::int64_t id, bool registry) {
    if (registry) {
        // Memberships and policy go with it (ON DELETE CASCADE).
        db_.prepare("DELETE FROM principals WHERE id = ?1").bind(1, id).run();
        return;
    }
    db_.prepare("DELETE FROM memberships WHERE principal_ref = ?1").bind(1, id).run();
    db_.prepare("DELETE FROM user_policy WHERE principal_ref = ?1").bind(1, id).run();
    // char(31) cannot occur in a user id, so the key frees the id without ever colliding.
    db_.prepare(
           "UPDATE principals SET is_user = 0, login_id = char(31) || 'registry-' || id, failed_logins = 0,"
           " locked_at = NULL, updated_at = ?2 WHERE id = ?1")
        .bind(1, id)
        .bind(2, epochSeconds())
        .run();
}

void SqliteStore::setDescription(std::int64_t id, const std::string& description) {
    sql::setDescription(db_, id, description);
}

void SqliteStore::setPasswordHash(std::int64_t id, const std::string& hash) { sql::setPasswordHash(db_, id, hash); }

void SqliteStore::setAuthMech(std::int64_t id, const std::string& mech) { sql::setAuthMech(db_, id, mech); }

void SqliteStore::setFlag(std::int64_t id, std::uint32_t flag, bool on) {
    // Bit arithmetic in SQL keeps the other flags whatever another session did meanwhile.
    Statement update = db_.prepare(
        on ? "UPDATE principals SET flags = flags | ?2, updated_at = ?3 WHERE id = ?1"
           : "UPDATE principals SET flags = flags & ~?2, updated_at = ?3 WHERE id = ?1");
    update.bind(1, id).bind(2, static_cast<std::int64_t>(flag)).bind(3, epochSeconds()).run();
    if (on && flag == kAccountValid) clearLoginFailures(id);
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

void SqliteStore::recordLoginFailure(std::int64_t id, bool lock, std::int64_t at) {
    sql::recordLoginFailure(db_, id, lock, at);
}

void SqliteStore::clearLoginFailures(std::int64_t id) { sql::clearLoginFailures(db_, id); }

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
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

bool SqliteStore::importGroup(std::int64_t id, const std::string& groupId, const std::string& container) {
    return sql::importGroup(db_, id, groupId, container);
}

void SqliteStore::deleteGroup(std::int64_t id, bool registry) {
    if (registry) {
        db_.prepare("DELETE FROM groups WHERE id = ?1").bind(1, id).run();
        return;
    }
    db_.prepare("DELETE FROM memberships WHERE group_ref = ?1").bind(1, id).run();
    db_.prepare("UPDATE groups SET is_group = 0, group_id = char(31) || 'registry-' || id WHERE id = ?1")
        .bind(1, id)
        .run();
}

void SqliteStore::setGroupDescription(std::int64_t id, const std::string& description) {
    sql::setGroupDescription(db_, id, description);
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

bool SqliteStore::removeMember(std::int64_t groupRef, std::int64_t principalRef) {
    return sql::removeMember(db_, groupRef, principalRef);
}

std::vector<std::string> SqliteStore::membersOf(std::int64_t groupRef) {
    Statement q = db_.prepare(
        "SELECT p.login_id FROM memberships m JOIN principals p ON p.id = m.principal_ref"
        " WHERE m.group_ref = ?1 AND p.is_user = 1 ORDER BY p.login_id");
    q.bind(1, groupRef);
    return column(q);
}

// --- settings and policy ---

void SqliteStore::removeSetting(const std::string& name) { sql::removeSetting(db_, name); }

std::optional<std::string> SqliteStore::userPolicy(std::int64_t principalId, const std::string& name) {
    return sql::userPolicy(db_, principalId, name);
}

void SqliteStore::setUserPolicy(std::int64_t principalId, const std::string& name, const std::string& value) {
    sql::setUserPolicy(db_, principalId, name, value);
}

void SqliteStore::removeUserPolicy(std::int64_t principalId, const std::string& name) {
    sql::removeUserPolicy(db_, principalId, name);
}

}  // namespace oxmgrd::sqlite
