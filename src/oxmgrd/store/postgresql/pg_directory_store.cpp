// The store's directory operations beyond bootstrap: registry entries, changes to users and
// groups, listings, memberships, login state and per-user policy. Prepared statements only; the
// text of a statement never depends on input.
#include "oxmgrd/store/directory_sql.h"
#include "oxmgrd/store/postgresql/pg_store.h"

namespace oxmgrd::postgresql {

namespace {

using sql::epochSeconds;

using sql::column;

}  // namespace

// --- users ---

std::optional<std::int64_t> PgStore::findUserRegistryEntry(const std::string& dn) {
    PgStatement q = db_.prepare("SELECT id FROM principals WHERE ox_fold(dn) = ox_fold($1) AND is_user = 0");
    q.bind(1, dn);
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

bool PgStore::importPrincipal(std::int64_t id, const std::string& loginId, std::uint32_t flags) {
    return sql::importPrincipal(db_, id, loginId, flags);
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
        .bind(2, epochSeconds())
        .run();
}

void PgStore::setDescription(std::int64_t id, const std::string& description) {
    sql::setDescription(db_, id, description);
}

void PgStore::setPasswordHash(std::int64_t id, const std::string& hash) { sql::setPasswordHash(db_, id, hash); }

void PgStore::setAuthMech(std::int64_t id, const std::string& mech) { sql::setAuthMech(db_, id, mech); }

void PgStore::setFlag(std::int64_t id, std::uint32_t flag, bool on) {
    // Bit arithmetic in SQL keeps the other flags whatever another session did meanwhile.
    PgStatement update = db_.prepare(
        on ? "UPDATE principals SET flags = flags | $2, updated_at = $3 WHERE id = $1"
           : "UPDATE principals SET flags = flags & ~$2::bigint, updated_at = $3 WHERE id = $1");
    update.bind(1, id).bind(2, static_cast<std::int64_t>(flag)).bind(3, epochSeconds()).run();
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
    sql::recordLoginFailure(db_, id, lock, at);
}

void PgStore::clearLoginFailures(std::int64_t id) { sql::clearLoginFailures(db_, id); }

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
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

bool PgStore::importGroup(std::int64_t id, const std::string& groupId, const std::string& container) {
    return sql::importGroup(db_, id, groupId, container);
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
    sql::setGroupDescription(db_, id, description);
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
    return sql::removeMember(db_, groupRef, principalRef);
}

std::vector<std::string> PgStore::membersOf(std::int64_t groupRef) {
    PgStatement q = db_.prepare(
        "SELECT p.login_id FROM memberships m JOIN principals p ON p.id = m.principal_ref"
        " WHERE m.group_ref = $1 AND p.is_user = 1 ORDER BY ox_fold(p.login_id) COLLATE \"C\"");
    q.bind(1, groupRef);
    return column(q);
}

// --- settings and policy ---

void PgStore::removeSetting(const std::string& name) { sql::removeSetting(db_, name); }

std::optional<std::string> PgStore::userPolicy(std::int64_t principalId, const std::string& name) {
    return sql::userPolicy(db_, principalId, name);
}

void PgStore::setUserPolicy(std::int64_t principalId, const std::string& name, const std::string& value) {
    sql::setUserPolicy(db_, principalId, name, value);
}

void PgStore::removeUserPolicy(std::int64_t principalId, const std::string& name) {
    sql::removeUserPolicy(db_, principalId, name);
}

}  // namespace oxmgrd::postgresql
