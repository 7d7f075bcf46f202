// The store's directory operations beyond bootstrap: registry entries, changes to users and
// groups, listings, memberships, login state and per-user policy. Prepared statements only; the
// text of a statement never depends on input.
#include "oxmgrd/store/sqlite/sqlite_store.h"

#include <ctime>

namespace oxmgrd::sqlite {

namespace {

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool isConstraintViolation(Database& db) {
    return (sqlite3_extended_errcode(db.handle()) & 0xFF) == SQLITE_CONSTRAINT;
}

// An UPDATE that may hit a UNIQUE constraint: false when it did.
bool updateUnlessTaken(Database& db, Statement& update) {
    try {
        update.run();
        return true;
    } catch (const StoreError&) {
        if (isConstraintViolation(db)) return false;
        throw;
    }
}

std::vector<std::string> column(Statement& q) {
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

std::optional<Group> readGroup(Statement& q) {
    if (!q.step()) return std::nullopt;
    Group g;
    g.id = q.integer(0);
    g.groupId = q.text(1);
    g.dn = q.text(2);
    g.cn = q.text(3);
    g.description = q.text(4);
    g.container = q.text(5);
    return g;
}

}  // namespace

// --- users ---

std::optional<std::int64_t> SqliteStore::findUserRegistryEntry(const std::string& dn) {
    Statement q = db_.prepare("SELECT id FROM principals WHERE dn = ?1 AND is_user = 0");
    q.bind(1, dn);
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

bool SqliteStore::importPrincipal(std::int64_t id, const std::string& loginId, std::uint32_t flags) {
    Statement update = db_.prepare(
        "UPDATE principals SET login_id = ?2, is_user = 1, flags = ?3, failed_logins = 0, locked_at = NULL,"
        " updated_at = ?4 WHERE id = ?1");
    update.bind(1, id).bind(2, loginId).bind(3, static_cast<std::int64_t>(flags)).bind(4, now());
    return updateUnlessTaken(db_, update);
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
        .bind(2, now())
        .run();
}

void SqliteStore::setDescription(std::int64_t id, const std::string& description) {
    db_.prepare("UPDATE principals SET description = ?2, updated_at = ?3 WHERE id = ?1")
        .bind(1, id)
        .bind(2, description)
        .bind(3, now())
        .run();
}

void SqliteStore::setPasswordHash(std::int64_t id, const std::string& hash) {
    db_.prepare("UPDATE principals SET password_hash = ?2, password_changed_at = ?3, updated_at = ?3 WHERE id = ?1")
        .bind(1, id)
        .bind(2, hash)
        .bind(3, now())
        .run();
}

void SqliteStore::setAuthMech(std::int64_t id, const std::string& mech) {
    db_.prepare("UPDATE principals SET auth_mech = ?2, updated_at = ?3 WHERE id = ?1")
        .bind(1, id)
        .bind(2, mech)
        .bind(3, now())
        .run();
}

void SqliteStore::setFlag(std::int64_t id, std::uint32_t flag, bool on) {
    // Bit arithmetic in SQL keeps the other flags whatever another session did meanwhile.
    Statement update = db_.prepare(
        on ? "UPDATE principals SET flags = flags | ?2, updated_at = ?3 WHERE id = ?1"
           : "UPDATE principals SET flags = flags & ~?2, updated_at = ?3 WHERE id = ?1");
    update.bind(1, id).bind(2, static_cast<std::int64_t>(flag)).bind(3, now()).run();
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
    Statement update = db_.prepare(
        lock ? "UPDATE principals SET failed_logins = failed_logins + 1, locked_at = ?2 WHERE id = ?1"
             : "UPDATE principals SET failed_logins = failed_logins + 1 WHERE id = ?1");
    update.bind(1, id);
    if (lock) update.bind(2, at);
    update.run();
}

void SqliteStore::clearLoginFailures(std::int64_t id) {
    db_.prepare("UPDATE principals SET failed_logins = 0, locked_at = NULL WHERE id = ?1").bind(1, id).run();
}

// --- groups ---

std::optional<Group> SqliteStore::findGroupRecord(const std::string& groupId) {
    Statement q = db_.prepare(
        "SELECT id, group_id, dn, cn, description, container FROM groups WHERE group_id = ?1 AND is_group = 1");
    q.bind(1, groupId);
    return readGroup(q);
}

std::optional<Group> SqliteStore::findGroupByDn(const std::string& dn) {
    Statement q = db_.prepare(
        "SELECT id, group_id, dn, cn, description, container FROM groups WHERE dn = ?1 AND is_group = 1");
    q.bind(1, dn);
    return readGroup(q);
}

std::optional<std::int64_t> SqliteStore::findGroupRegistryEntry(const std::string& dn) {
    Statement q = db_.prepare("SELECT id FROM groups WHERE dn = ?1 AND is_group = 0");
    q.bind(1, dn);
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

bool SqliteStore::importGroup(std::int64_t id, const std::string& groupId, const std::string& container) {
    Statement update =
        db_.prepare("UPDATE groups SET group_id = ?2, is_group = 1, container = ?3 WHERE id = ?1");
    update.bind(1, id).bind(2, groupId).bind(3, container);
    return updateUnlessTaken(db_, update);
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
    db_.prepare("UPDATE groups SET description = ?2 WHERE id = ?1").bind(1, id).bind(2, description).run();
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
    db_.prepare("DELETE FROM memberships WHERE group_ref = ?1 AND principal_ref = ?2")
        .bind(1, groupRef)
        .bind(2, principalRef)
        .run();
    return sqlite3_changes(db_.handle()) > 0;
}

std::vector<std::string> SqliteStore::membersOf(std::int64_t groupRef) {
    Statement q = db_.prepare(
        "SELECT p.login_id FROM memberships m JOIN principals p ON p.id = m.principal_ref"
        " WHERE m.group_ref = ?1 AND p.is_user = 1 ORDER BY p.login_id");
    q.bind(1, groupRef);
    return column(q);
}

// --- settings and policy ---

void SqliteStore::removeSetting(const std::string& name) {
    db_.prepare("DELETE FROM settings WHERE name = ?1").bind(1, name).run();
}

std::optional<std::string> SqliteStore::userPolicy(std::int64_t principalId, const std::string& name) {
    Statement q = db_.prepare("SELECT value FROM user_policy WHERE principal_ref = ?1 AND name = ?2");
    q.bind(1, principalId).bind(2, name);
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

void SqliteStore::setUserPolicy(std::int64_t principalId, const std::string& name, const std::string& value) {
    db_.prepare(
           "INSERT INTO user_policy (principal_ref, name, value) VALUES (?1, ?2, ?3)"
           " ON CONFLICT(principal_ref, name) DO UPDATE SET value = ?3")
        .bind(1, principalId)
        .bind(2, name)
        .bind(3, value)
        .run();
}

void SqliteStore::removeUserPolicy(std::int64_t principalId, const std::string& name) {
    db_.prepare("DELETE FROM user_policy WHERE principal_ref = ?1 AND name = ?2").bind(1, principalId).bind(2, name).run();
}

}  // namespace oxmgrd::sqlite
