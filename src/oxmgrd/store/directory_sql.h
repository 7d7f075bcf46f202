// The directory's statements (users, groups, memberships, settings, per-user policy), written
// once over either backend's connection (sqlite::Database or PgConnection) and its statements;
// where names compare or sort, or an insert hands back its id, through the backend's dialect D
// (sql_dialect.h). Parameters are numbered $1, $2 (SQLite's layer rewrites them to ?1, ?2).
#pragma once

#include "oxmgrd/store/records.h"
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sql_dialect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace oxmgrd::sql {

// The columns principalFrom reads, before the condition that picks the user (a literal, so that
// a statement's text is made at compile time).
#define OX_PRINCIPAL_SELECT                                                                            \
    "SELECT id, login_id, dn, cn, sn, description, flags, auth_mech, COALESCE(password_changed_at, 0)," \
    " failed_logins, locked_at FROM principals WHERE is_user = 1 AND "

// q's next row, if any, as selected by OX_PRINCIPAL_SELECT.
template <class Statement>
std::optional<Principal> principalFrom(Statement& q) {
    // A false step() means no row matched, so the caller gets nullopt rather than an empty
    // Principal. The indexes below must follow OX_PRINCIPAL_SELECT's column order: moving a column
    // there shifts every read.
    if (!q.step()) return std::nullopt;
    Principal p;
    p.id = q.integer(0);
    p.loginId = q.text(1);
    p.dn = q.text(2);
    p.cn = q.text(3);
    p.sn = q.text(4);
    p.description = q.text(5);
    p.flags = u32(q, 6);
    p.authMech = q.text(7);
    // COALESCE in the select turns a NULL password_changed_at into 0, so this read never sees
    // NULL.
    p.passwordChangedAt = q.integer(8);
    p.failedLogins = q.integer(9);
    // lockedAt stays unset while locked_at is NULL. clearLoginFailures, importPrincipal and
    // deletePrincipal all set it back to NULL.
    if (!q.isNull(10)) p.lockedAt = q.integer(10);
    return p;
}

// q's next row, if any: id, group_id, dn, cn, description, container.
template <class Statement>
std::optional<Group> groupFrom(Statement& q) {
    // The indexes follow OX_GROUP_SELECT's column order; a missing row gives nullopt.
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

// --- users and groups by name ---

// A listing of the names in column of table's rows whose flag is 1: those LIKE $1 ('\' escapes),
// after $3 (none when empty), in order, $2 at most.
template <class D, std::size_t C, std::size_t T, std::size_t F>
constexpr auto listSql(const char (&column)[C], const char (&table)[T], const char (&flag)[F]) {
    // Builds keyset paging: $3 is the last name of the previous page, and the next page starts
    // strictly after it in the same sorted<D> form that ORDER BY uses, so pages neither repeat nor
    // skip rows. For example, with $3 = 'bob' and $2 = 2 over alice, bob, carol, dave, erin, the
    // result is carol, dave. An empty $3 starts from the beginning.
    return "SELECT " + SqlText<C>(column) + " FROM " + table + " WHERE " + flag + " = 1 AND " + folded<D>(column) +
           " LIKE " + folded<D>("$1") + " ESCAPE '\\' AND ($3 = '' OR " + sorted<D>(column) + " > " +
           folded<D>("$3") + ") ORDER BY " + sorted<D>(column) + " LIMIT $2";
}

// Matches live users only (is_user = 1), so an entry kept in the registry by deletePrincipal never
// answers to its old login id. The dialect's nameIs decides how the login id compares.
template <class D>
std::optional<Principal> findPrincipal(typename D::Db& db, const std::string& loginId) {
    // The text is built at compile time, once for each dialect D, and prepared again on each call.
    static constexpr auto kSql = OX_PRINCIPAL_SELECT + nameIs<D>("login_id", "$1");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, loginId);
    return principalFrom(q);
}

// Finds a live user by DN; a registry entry with the same DN is found by findUserRegistryEntry
// instead.
template <class D>
std::optional<Principal> findPrincipalByDn(typename D::Db& db, const std::string& dn) {
    static constexpr auto kSql = OX_PRINCIPAL_SELECT + nameIs<D>("dn", "$1");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, dn);
    return principalFrom(q);
}

// nullopt when the login id or DN is taken.
template <class D>
std::optional<std::int64_t> addPrincipal(typename D::Db& db, const NewPrincipal& p) {
    // $8 is bound once and fills created_at, updated_at and password_changed_at, so a new user
    // starts with all three equal. D::kReturningId appends the dialect's way of handing back the
    // new row's id.
    static constexpr auto kSql =
        "INSERT INTO principals (login_id, dn, cn, sn, description, password_hash, flags, created_at, updated_at,"
        " password_changed_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8, $8)" +
        D::kReturningId;
    auto insert = db.prepare(kSql.c_str());
    insert.bind(1, p.loginId).bind(2, p.dn).bind(3, p.cn).bind(4, p.sn).bind(5, p.description);
    // An empty hash is stored as NULL, which passwordHash later reports as nullopt.
    if (p.passwordHash.empty())
        insert.bindNull(6);
    else
        insert.bind(6, p.passwordHash);
    // flags is widened to int64 for binding, as setFlag and importPrincipal also do.
    insert.bind(7, static_cast<std::int64_t>(p.flags)).bind(8, epochSeconds());
    return D::insertUnlessTaken(insert);
}

// Registry entries are principals rows with is_user = 0, left behind by deletePrincipal without
// registry. They keep their DN, so this returns the id that importPrincipal can turn back into a
// user.
template <class D>
std::optional<std::int64_t> findUserRegistryEntry(typename D::Db& db, const std::string& dn) {
    static constexpr auto kSql = "SELECT id FROM principals WHERE " + nameIs<D>("dn", "$1") + " AND is_user = 0";
    auto q = db.prepare(kSql.c_str());
    q.bind(1, dn);
    return firstId(q);
}

template <class D>
std::vector<std::string> listPrincipals(typename D::Db& db, const std::string& likePattern, ListBy by,
                                        std::uint32_t limit, const std::string& after) {
    // Both texts are built at compile time; by picks which column is listed, matched and ordered.
    static constexpr auto kById = listSql<D>("login_id", "principals", "is_user");
    static constexpr auto kByDn = listSql<D>("dn", "principals", "is_user");
    auto q = db.prepare(by == ListBy::Id ? kById.c_str() : kByDn.c_str());
    // The numbers match listSql's placeholders: $1 pattern, $2 limit, $3 cursor.
    q.bind(1, likePattern).bind(2, static_cast<std::int64_t>(limit)).bind(3, after);
    return column(q);
}

template <class D>
std::optional<std::int64_t> findGroup(typename D::Db& db, const std::string& groupId) {
    // Only live groups match (is_group = 1); entries left by deleteGroup are found through
    // findGroupRegistryEntry.
    static constexpr auto kSql = "SELECT id FROM groups WHERE " + nameIs<D>("group_id", "$1") + " AND is_group = 1";
    auto q = db.prepare(kSql.c_str());
    q.bind(1, groupId);
    return firstId(q);
}

// The columns that groupFrom reads, in its order. The macro is undefined after findGroupByDn so it
// stays inside this header.
#define OX_GROUP_SELECT "SELECT id, group_id, dn, cn, description, container FROM groups WHERE "

template <class D>
std::optional<Group> findGroupRecord(typename D::Db& db, const std::string& groupId) {
    static constexpr auto kSql = OX_GROUP_SELECT + nameIs<D>("group_id", "$1") + " AND is_group = 1";
    auto q = db.prepare(kSql.c_str());
    q.bind(1, groupId);
    return groupFrom(q);
}

template <class D>
std::optional<Group> findGroupByDn(typename D::Db& db, const std::string& dn) {
    static constexpr auto kSql = OX_GROUP_SELECT + nameIs<D>("dn", "$1") + " AND is_group = 1";
    auto q = db.prepare(kSql.c_str());
    q.bind(1, dn);
    return groupFrom(q);
}

#undef OX_GROUP_SELECT

// nullopt when the group id or DN is taken.
template <class D>
std::optional<std::int64_t> addGroup(typename D::Db& db, const NewGroup& g) {
    // Groups carry only created_at here: importGroup, deleteGroup and setGroupDescription set no
    // updated_at.
    static constexpr auto kSql =
        "INSERT INTO groups (group_id, dn, cn, description, container, created_at) VALUES ($1, $2, $3, $4, $5, $6)" +
        D::kReturningId;
    auto insert = db.prepare(kSql.c_str());
    insert.bind(1, g.groupId).bind(2, g.dn).bind(3, g.cn).bind(4, g.description).bind(5, g.container);
    insert.bind(6, epochSeconds());
    return D::insertUnlessTaken(insert);
}

template <class D>
std::optional<std::int64_t> findGroupRegistryEntry(typename D::Db& db, const std::string& dn) {
    // A group's registry entry is its row with is_group = 0 and its DN kept, as deleteGroup leaves
    // it.
    static constexpr auto kSql = "SELECT id FROM groups WHERE " + nameIs<D>("dn", "$1") + " AND is_group = 0";
    auto q = db.prepare(kSql.c_str());
    q.bind(1, dn);
    return firstId(q);
}

template <class D>
std::vector<std::string> listGroups(typename D::Db& db, const std::string& likePattern, ListBy by,
                                    std::uint32_t limit, const std::string& after) {
    static constexpr auto kById = listSql<D>("group_id", "groups", "is_group");
    static constexpr auto kByDn = listSql<D>("dn", "groups", "is_group");
    auto q = db.prepare(by == ListBy::Id ? kById.c_str() : kByDn.c_str());
    q.bind(1, likePattern).bind(2, static_cast<std::int64_t>(limit)).bind(3, after);
    return column(q);
}

// The group's users' login ids.
template <class D>
std::vector<std::string> membersOf(typename D::Db& db, std::int64_t groupRef) {
    // The join keeps only rows with p.is_user = 1, so a principal that is not a live user never
    // appears as a member. Names are ordered by the dialect's sorted form.
    static constexpr auto kSql =
        "SELECT p.login_id FROM memberships m JOIN principals p ON p.id = m.principal_ref"
        " WHERE m.group_ref = $1 AND p.is_user = 1 ORDER BY " +
        sorted<D>("p.login_id");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, groupRef);
    return column(q);
}

// One statement, run again for each group until one holds the user.
template <class D>
bool isMemberOfAny(typename D::Db& db, std::int64_t principalId, std::span<const char* const> groupIds) {
    // Prepared once; reset() before each group clears the previous run so the same statement can
    // be bound and stepped again. It stops at the first match, and an empty groupIds returns
    // false.
    static constexpr auto kSql =
        "SELECT 1 FROM memberships m JOIN groups g ON g.id = m.group_ref WHERE m.principal_ref = $1 AND " +
        nameIs<D>("g.group_id", "$2") + " AND g.is_group = 1";
    auto q = db.prepare(kSql.c_str());
    for (const char* group : groupIds) {
        q.reset();
        if (q.bind(1, principalId).bind(2, group).step()) return true;
    }
    return false;
}

template <class D>
std::vector<std::string> groupsOf(typename D::Db& db, std::int64_t principalId) {
    // The order comes from D::kUserGroupsOrder rather than sorted<D>, so each dialect chooses how
    // a user's groups are ordered.
    static constexpr auto kSql =
        "SELECT g.group_id FROM memberships m JOIN groups g ON g.id = m.group_ref"
        " WHERE m.principal_ref = $1 AND g.is_group = 1 ORDER BY " +
        D::kUserGroupsOrder;
    auto q = db.prepare(kSql.c_str());
    q.bind(1, principalId);
    return column(q);
}

// --- users and groups by id ---

template <class Db>
std::optional<std::string> passwordHash(Db& db, std::int64_t principalId) {
    // Needs no dialect and works over any Db. A missing id and a NULL hash, such as a user added
    // with an empty hash, both give nullopt.
    auto q = db.prepare("SELECT password_hash FROM principals WHERE id = $1");
    q.bind(1, principalId);
    if (!q.step() || q.isNull(0)) return std::nullopt;
    return q.text(0);
}

// False when another user holds the login id.
template <class Db>
bool importPrincipal(Db& db, std::int64_t id, const std::string& loginId, std::uint32_t flags) {
    // Turns a row, typically a registry entry, into a live user: it takes the new login id and
    // flags and clears failures and any lock. password_hash and password_changed_at are left as
    // they were. runUnlessTaken reports a login id clash as false.
    auto update = db.prepare(
        "UPDATE principals SET login_id = $2, is_user = 1, flags = $3, failed_logins = 0, locked_at = NULL,"
        " updated_at = $4 WHERE id = $1");
    update.bind(1, id).bind(2, loginId).bind(3, static_cast<std::int64_t>(flags)).bind(4, epochSeconds());
    return update.runUnlessTaken();
}

// The registry key that frees a removed entry's id: char 31 cannot occur in an id, so it never
// collides with one.
#define OX_REGISTRY_KEY "'\x1f' || 'registry-' || id"

// Removes a user; registry: with its registry entry (memberships and policy go with it, ON
// DELETE CASCADE), else only from the domain, the entry kept under a registry key.
template <class Db>
void deletePrincipal(Db& db, std::int64_t id, bool registry) {
    // With registry, the row itself goes and the cascade removes its memberships and policy.
    if (registry) {
        db.prepare("DELETE FROM principals WHERE id = $1").bind(1, id).run();
        return;
    }
    // Here the row survives, so no cascade fires: memberships and policy must be deleted
    // explicitly before the row is demoted.
    db.prepare("DELETE FROM memberships WHERE principal_ref = $1").bind(1, id).run();
    db.prepare("DELETE FROM user_policy WHERE principal_ref = $1").bind(1, id).run();
    // The login id becomes the registry key built from the row's own id, for example id 42 gives
    // char 31 then 'registry-42'. This frees the old login id while the DN still finds the entry.
    db.prepare("UPDATE principals SET is_user = 0, login_id = " OX_REGISTRY_KEY
               ", failed_logins = 0, locked_at = NULL, updated_at = $2 WHERE id = $1")
        .bind(1, id)
        .bind(2, epochSeconds())
        .run();
}

// Bit arithmetic in SQL keeps the other flags whatever another session did meanwhile.
template <class Db>
void setFlag(Db& db, std::int64_t id, std::uint32_t flag, bool on) {
    // For example, flags 0b0101 with flag 0b0010 on gives 0b0111, and with 0b0100 off gives
    // 0b0001. CAST makes the bound parameter an integer for the bit operators.
    db.prepare(on ? "UPDATE principals SET flags = flags | CAST($2 AS BIGINT), updated_at = $3 WHERE id = $1"
                  : "UPDATE principals SET flags = flags & ~CAST($2 AS BIGINT), updated_at = $3 WHERE id = $1")
        .bind(1, id)
        .bind(2, static_cast<std::int64_t>(flag))
        .bind(3, epochSeconds())
        .run();
}

template <class Db>
void setDescription(Db& db, std::int64_t id, const std::string& description) {
    db.prepare("UPDATE principals SET description = $2, updated_at = $3 WHERE id = $1")
        .bind(1, id)
        .bind(2, description)
        .bind(3, epochSeconds())
        .run();
}

template <class Db>
void setPasswordHash(Db& db, std::int64_t id, const std::string& hash) {
    // $3 sets both password_changed_at and updated_at, so a password change is also the row's
    // latest update.
    db.prepare("UPDATE principals SET password_hash = $2, password_changed_at = $3, updated_at = $3 WHERE id = $1")
        .bind(1, id)
        .bind(2, hash)
        .bind(3, epochSeconds())
        .run();
}

template <class Db>
void setAuthMech(Db& db, std::int64_t id, const std::string& mech) {
    db.prepare("UPDATE principals SET auth_mech = $2, updated_at = $3 WHERE id = $1")
        .bind(1, id)
        .bind(2, mech)
        .bind(3, epochSeconds())
        .run();
}

template <class Db>
void recordLoginFailure(Db& db, std::int64_t id, bool lock, std::int64_t at) {
    // failed_logins is incremented in SQL, so failures recorded by different sessions add up. Only
    // a locking failure writes locked_at, and neither form touches updated_at. at comes from the
    // caller rather than epochSeconds.
    auto update =
        db.prepare(lock ? "UPDATE principals SET failed_logins = failed_logins + 1, locked_at = $2 WHERE id = $1"
                        : "UPDATE principals SET failed_logins = failed_logins + 1 WHERE id = $1");
    update.bind(1, id);
    // $2 exists only in the locking text, so it is bound only then.
    if (lock) update.bind(2, at);
    update.run();
}

template <class Db>
void clearLoginFailures(Db& db, std::int64_t id) {
    // Like recordLoginFailure, this leaves updated_at alone.
    db.prepare("UPDATE principals SET failed_logins = 0, locked_at = NULL WHERE id = $1").bind(1, id).run();
}

// False when another group holds the group id.
template <class Db>
bool importGroup(Db& db, std::int64_t id, const std::string& groupId, const std::string& container) {
    // Revives a group's row with a new group id and container; a clash on group_id makes
    // runUnlessTaken return false.
    auto update = db.prepare("UPDATE groups SET group_id = $2, is_group = 1, container = $3 WHERE id = $1");
    update.bind(1, id).bind(2, groupId).bind(3, container);
    return update.runUnlessTaken();
}

// As deletePrincipal, for a group.
template <class Db>
void deleteGroup(Db& db, std::int64_t id, bool registry) {
    // Groups have no user_policy rows, so the non-registry path only drops memberships before
    // demoting the row.
    if (registry) {
        db.prepare("DELETE FROM groups WHERE id = $1").bind(1, id).run();
        return;
    }
    db.prepare("DELETE FROM memberships WHERE group_ref = $1").bind(1, id).run();
    // The registry key replaces group_id, freeing the id, while the DN stays for
    // findGroupRegistryEntry.
    db.prepare("UPDATE groups SET is_group = 0, group_id = " OX_REGISTRY_KEY " WHERE id = $1")
        .bind(1, id)
        .run();
}

template <class Db>
void setGroupDescription(Db& db, std::int64_t id, const std::string& description) {
    db.prepare("UPDATE groups SET description = $2 WHERE id = $1").bind(1, id).bind(2, description).run();
}

// False when the principal was a member already.
template <class Db>
bool addMember(Db& db, std::int64_t groupRef, std::int64_t principalRef) {
    // With ON CONFLICT DO NOTHING, a duplicate membership changes no row, which changedByIds
    // reports as false.
    return changedByIds(db, "INSERT INTO memberships (group_ref, principal_ref) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                        groupRef, principalRef);
}

template <class Db>
bool removeMember(Db& db, std::int64_t groupRef, std::int64_t principalRef) {
    // False when no such membership existed, since no row was deleted.
    return changedByIds(db, "DELETE FROM memberships WHERE group_ref = $1 AND principal_ref = $2", groupRef,
                        principalRef);
}

template <class Db>
std::optional<std::string> setting(Db& db, const std::string& name) {
    auto q = db.prepare("SELECT value FROM settings WHERE name = $1");
    q.bind(1, name);
    // No row means the setting is unset; a stored value is returned as it is, even when empty.
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

template <class Db>
void setSetting(Db& db, const std::string& name, const std::string& value) {
    // An upsert on name: setting an existing name replaces its value with excluded.value, the
    // value just offered.
    db.prepare(
          "INSERT INTO settings (name, value) VALUES ($1, $2)"
          " ON CONFLICT (name) DO UPDATE SET value = excluded.value")
        .bind(1, name)
        .bind(2, value)
        .run();
}

template <class Db>
void removeSetting(Db& db, const std::string& name) {
    // Removing a name that is absent changes nothing and reports nothing.
    db.prepare("DELETE FROM settings WHERE name = $1").bind(1, name).run();
}

template <class Db>
std::optional<std::string> userPolicy(Db& db, std::int64_t principalId, const std::string& name) {
    // Policy values are keyed by the pair of principal and name; a missing pair gives nullopt.
    auto q = db.prepare("SELECT value FROM user_policy WHERE principal_ref = $1 AND name = $2");
    q.bind(1, principalId).bind(2, name);
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

template <class Db>
void setUserPolicy(Db& db, std::int64_t principalId, const std::string& name, const std::string& value) {
    // An upsert on (principal_ref, name): a second set of the same pair replaces the value. Rows
    // go with the user on deletePrincipal.
    db.prepare(
          "INSERT INTO user_policy (principal_ref, name, value) VALUES ($1, $2, $3)"
          " ON CONFLICT (principal_ref, name) DO UPDATE SET value = excluded.value")
        .bind(1, principalId)
        .bind(2, name)
        .bind(3, value)
        .run();
}

template <class Db>
void removeUserPolicy(Db& db, std::int64_t principalId, const std::string& name) {
    // Deleting an absent pair is silently a no-op.
    db.prepare("DELETE FROM user_policy WHERE principal_ref = $1 AND name = $2")
        .bind(1, principalId)
        .bind(2, name)
        .run();
}

}  // namespace oxmgrd::sql
