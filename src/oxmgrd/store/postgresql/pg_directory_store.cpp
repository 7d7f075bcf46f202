// The store's directory operations beyond bootstrap: registry entries, changes to users and
// groups, listings, memberships, login state and per-user policy. Prepared statements only; the
// text of a statement never depends on input.
#include "oxmgrd/store/postgresql/pg_store.h"

#include <ctime>

namespace oxmgrd::postgresql {

namespace {

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// An UPDATE that may hit a UNIQUE constraint: false when it did.
bool updateUnlessTaken(PgStatement& update) { return update.runUnlessTaken(); }

std::vector<std::string> column(PgStatement& q) {
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

std::optional<Group> readGroup(PgStatement& q) {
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

std::optional<std::int64_t> PgStore::findUserRegistryEntry(const std::string& dn) {
    PgStatement q = db_.prepare("SELECT id FROM principals WHERE ox_fold(dn) = ox_fold($1) AND is_user = 0");
    q.bind(1, dn);
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

bool PgStore::importPrincipal(std::int64_t id, const std::string& loginId, std::uint32_t flags) {
    PgStatement update = db_.prepare(
        "UPDATE principals SET login_id = $2, is_user = 1, flags = $3, failed_logins = 0, locked_at = NULL,"
        " updated_at = $4 WHERE id = $1");
    update.bind(1, id).bind(2, loginId).bind(3, static_cast<std::int64_t>(flags)).bind(4, now());
    return updateUnlessTaken(update);
}

void PgStore::deletePrincipal(std::int64_t id, bool registry) {
    if (registry) {
        // Memberships and policy go with it (ON DELETE CASCADE).
        db_.prepare("DELETE FROM principals WHERE id = $1").bind(1, id).run();
        return;
    }
    db_.prepare("DELETE FROM memberships WHERE principal_ref = $1").bind(1, id).run();
    db_.prepare("DELETE FROM user_policy WHERE principal_ref = $1").bind(1, id).run();
    // chr(31) cannot occur in a user id, so the key frees the id without ever colliding.
    db_.prepare(
           "UPDATE principals SET is_user = 0, login_id = chr(31) || 'registry-' || id, failed_logins = 0,"
           " locked_at = NULL, updated_at = $2 WHERE id = $1")
        .bind(1, id)
        .bind(2, now())
        .run();
}

void PgStore::setDescription(std::int64_t id, const std::string& description) {
    db_.prepare("UPDATE principals SET description = $2, updated_at = $3 WHERE id = $1")
        .bind(1, id)
        .bind(2, description)
        .bind(3, now())
        .run();
}

void PgStore::setPasswordHash(std::int64_t id, const std::string& hash) {
    db_.prepare("UPDATE principals SET password_hash = $2, password_changed_at = $3, updated_at = $3 WHERE id = $1")
        .bind(1, id)
        .bind(2, hash)
        .bind(3, now())
        .run();
}

void PgStore::setAuthMech(std::int64_t id, const std::string& mech) {
    db_.prepare("UPDATE principals SET auth_mech = $2, updated_at = $3 WHERE id = $1")
        .bind(1, id)
        .bind(2, mech)
        .bind(3, now())
        .run();
}

void PgStore::setFlag(std::int64_t id, std::uint32_t flag, bool on) {
    // Bit arithmetic in SQL keeps the other flags whatever another session did meanwhile.
    PgStatement update = db_.prepare(
        on ? "UPDATE principals SET flags = flags | $2, updated_at = $3 WHERE id = $1"
           : "UPDATE principals SET flags = flags & ~$2::bigint, updated_at = $3 WHERE id = $1");
    update.bind(1, id).bind(2, static_cast<std::int64_t>(flag)).bind(3, now()).run();
    if (on && flag == kAccountValid) clearLoginFailures(id);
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

void PgStore::recordLoginFailure(std::int64_t id, bool lock, std::int64_t at) {
    PgStatement update = db_.prepare(
        lock ? "UPDATE principals SET failed_logins = failed_logins + 1, locked_at = $2 WHERE id = $1"
             : "UPDATE principals SET failed_logins = failed_logins + 1 WHERE id = $1");
    update.bind(1, id);
    if (lock) update.bind(2, at);
    update.run();
}

void PgStore::clearLoginFailures(std::int64_t id) {
    db_.prepare("UPDATE principals SET failed_logins = 0, locked_at = NULL WHERE id = $1").bind(1, id).run();
}

// --- groups ---

std::optional<Group> PgStore::findGroupRecord(const std::string& groupId) {
    PgStatement q = db_.prepare(
        "SELECT id, group_id, dn, cn, description, container FROM groups WHERE ox_fold(group_id) = ox_fold($1) AND is_group = 1");
    q.bind(1, groupId);
    return readGroup(q);
}

std::optional<Group> PgStore::findGroupByDn(const std::string& dn) {
    PgStatement q = db_.prepare(
        "SELECT id, group_id, dn, cn, description, container FROM groups WHERE ox_fold(dn) = ox_fold($1) AND is_group = 1");
    q.bind(1, dn);
    return readGroup(q);
}

std::optional<std::int64_t> PgStore::findGroupRegistryEntry(const std::string& dn) {
    PgStatement q = db_.prepare("SELECT id FROM groups WHERE ox_fold(dn) = ox_fold($1) AND is_group = 0");
    q.bind(1, dn);
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

bool PgStore::importGroup(std::int64_t id, const std::string& groupId, const std::string& container) {
    PgStatement update =
        db_.prepare("UPDATE groups SET group_id = $2, is_group = 1, container = $3 WHERE id = $1");
    update.bind(1, id).bind(2, groupId).bind(3, container);
    return updateUnlessTaken(update);
}

void PgStore::deleteGroup(std::int64_t id, bool registry) {
    if (registry) {
        db_.prepare("DELETE FROM groups WHERE id = $1").bind(1, id).run();
        return;
    }
    db_.prepare("DELETE FROM memberships WHERE group_ref = $1").bind(1, id).run();
    db_.prepare("UPDATE groups SET is_group = 0, group_id = chr(31) || 'registry-' || id WHERE id = $1")
        .bind(1, id)
        .run();
}

void PgStore::setGroupDescription(std::int64_t id, const std::string& description) {
    db_.prepare("UPDATE groups SET description = $2 WHERE id = $1").bind(1, id).bind(2, description).run();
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

bool PgStore::removeMember(std::int64_t groupRef, std::int64_t principalRef) {
    db_.prepare("DELETE FROM memberships WHERE group_ref = $1 AND principal_ref = $2")
        .bind(1, groupRef)
        .bind(2, principalRef)
        .run();
    return db_.changes() > 0;
}

std::vector<std::string> PgStore::membersOf(std::int64_t groupRef) {
    PgStatement q = db_.prepare(
        "SELECT p.login_id FROM memberships m JOIN principals p ON p.id = m.principal_ref"
        " WHERE m.group_ref = $1 AND p.is_user = 1 ORDER BY ox_fold(p.login_id) COLLATE \"C\"");
    q.bind(1, groupRef);
    return column(q);
}

// --- settings and policy ---

void PgStore::removeSetting(const std::string& name) {
    db_.prepare("DELETE FROM settings WHERE name = $1").bind(1, name).run();
}

std::optional<std::string> PgStore::userPolicy(std::int64_t principalId, const std::string& name) {
    PgStatement q = db_.prepare("SELECT value FROM user_policy WHERE principal_ref = $1 AND name = $2");
    q.bind(1, principalId).bind(2, name);
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

void PgStore::setUserPolicy(std::int64_t principalId, const std::string& name, const std::string& value) {
    db_.prepare(
           "INSERT INTO user_policy (principal_ref, name, value) VALUES ($1, $2, $3)"
           " ON CONFLICT (principal_ref, name) DO UPDATE SET value = excluded.value")
        .bind(1, principalId)
        .bind(2, name)
        .bind(3, value)
        .run();
}

void PgStore::removeUserPolicy(std::int64_t principalId, const std::string& name) {
    db_.prepare("DELETE FROM user_policy WHERE principal_ref = $1 AND name = $2").bind(1, principalId).bind(2, name).run();
}

}  // namespace oxmgrd::postgresql
