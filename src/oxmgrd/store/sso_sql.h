// The single sign-on tables' statements, written once over either backend's connection and its
// statements; where names compare or sort, or an insert hands back its id, through the backend's
// dialect D (sql_dialect.h). Parameters are numbered $1, $2 (SQLite's layer rewrites them).
#pragma once

#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sql_dialect.h"
#include "oxmgrd/store/sso_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oxmgrd::sql {

// Group is stored as 1 and every other kind as 0.
inline std::int64_t ssoKindColumn(SsoKind kind) { return kind == SsoKind::Group ? 1 : 0; }
// Any nonzero value reads back as Group, so only 0 means a web resource.
inline SsoKind ssoKindOf(std::int64_t column) { return column ? SsoKind::Group : SsoKind::WebResource; }

// The credential's columns, for credentialFrom.
#define OX_CREDENTIAL_SELECT                                                                        \
    "SELECT c.principal_ref, c.resource_ref, r.is_group, r.name, c.resource_user, c.sealed_password" \
    " FROM sso_credentials c JOIN sso_resources r ON r.id = c.resource_ref"

// Reads by position, so the indexes must follow the column order of OX_CREDENTIAL_SELECT. A NULL
// resource_user leaves resourceUser unset rather than empty.
template <class Statement>
SsoCredential credentialFrom(Statement& q) {
    SsoCredential c;
    c.principalRef = q.integer(0);
    c.resourceRef = q.integer(1);
    c.kind = ssoKindOf(q.integer(2));
    c.resourceName = q.text(3);
    if (!q.isNull(4)) c.resourceUser = q.text(4);
    c.sealedPassword = q.text(5);
    return c;
}

// Both arms return the statement, so further calls can chain after it.
template <class Statement>
Statement& bindResourceUser(Statement& q, int index, const std::optional<std::string>& user) {
    return user ? q.bind(index, *user) : q.bindNull(index);
}

// nullopt when the name is taken in the kind's namespace.
template <class D>
std::optional<std::int64_t> addSsoResource(typename D::Db& db, SsoKind kind, const std::string& name,
                                           const std::string& description) {
    // Joined at compile time with the dialect's ending. SQLite's ending is empty, so its id comes
    // from the connection's last rowid inside insertUnlessTaken.
    static constexpr auto kSql =
        "INSERT INTO sso_resources (name, is_group, description) VALUES ($1, $2, $3)" + D::kReturningId;
    // The text is fixed per dialect, so on SQLite every call reuses the same pooled statement.
    auto insert = db.prepare(kSql.c_str());
    insert.bind(1, name).bind(2, ssoKindColumn(kind)).bind(3, description);
    return D::insertUnlessTaken(insert);
}

template <class D>
std::optional<SsoResource> findSsoResource(typename D::Db& db, SsoKind kind, const std::string& name) {
    // The test on the name comes from the dialect through nameIs, with $2 as its parameter.
    static constexpr auto kSql =
        "SELECT id, name, description FROM sso_resources WHERE is_group = $1 AND " + nameIs<D>("name", "$2");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, ssoKindColumn(kind)).bind(2, name);
    // No row means the kind has no resource of that name.
    if (!q.step()) return std::nullopt;
    return SsoResource{q.integer(0), kind, q.text(1), q.text(2)};
}

template <class D>
std::vector<std::string> listSsoResources(typename D::Db& db, SsoKind kind) {
    // The sort key comes from sorted<D>, so the order of names follows the dialect.
    static constexpr auto kSql = "SELECT name FROM sso_resources WHERE is_group = $1 ORDER BY " + sorted<D>("name");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, ssoKindColumn(kind));
    return column(q);
}

template <class D>
std::vector<std::string> ssoMembersOf(typename D::Db& db, std::int64_t groupRef) {
    static constexpr auto kSql =
        "SELECT r.name FROM sso_group_members m JOIN sso_resources r ON r.id = m.resource_ref"
        " WHERE m.group_ref = $1 ORDER BY " +
        sorted<D>("r.name");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, groupRef);
    return column(q);
}

// Deleting an id that does not exist is not an error; nothing reports whether a row was removed.
template <class Db>
void deleteSsoResource(Db& db, std::int64_t id) {
    db.prepare("DELETE FROM sso_resources WHERE id = $1").bind(1, id).run();
}

// False when the resource is in the group already.
template <class Db>
bool addSsoMember(Db& db, std::int64_t groupRef, std::int64_t resourceRef) {
    // Any constraint refusal turns into false, not only a duplicate pair.
    auto insert = db.prepare("INSERT INTO sso_group_members (group_ref, resource_ref) VALUES ($1, $2)");
    insert.bind(1, groupRef).bind(2, resourceRef);
    return insert.runUnlessTaken();
}

template <class Db>
bool removeSsoMember(Db& db, std::int64_t groupRef, std::int64_t resourceRef) {
    return changedByIds(db, "DELETE FROM sso_group_members WHERE group_ref = $1 AND resource_ref = $2", groupRef,
                        resourceRef);
}

// False when the user holds a credential for the resource already.
template <class Db>
bool addCredential(Db& db, const SsoCredential& c) {
    // resource_user may be NULL; bindResourceUser binds it that way when c.resourceUser is empty.
    auto insert = db.prepare(
        "INSERT INTO sso_credentials (principal_ref, resource_ref, resource_user, sealed_password)"
        " VALUES ($1, $2, $3, $4)");
    insert.bind(1, c.principalRef).bind(2, c.resourceRef);
    // bindResourceUser returns the statement, so the fourth parameter chains onto it.
    bindResourceUser(insert, 3, c.resourceUser).bind(4, c.sealedPassword);
    return insert.runUnlessTaken();
}

// Never inserts: when the pair has no credential yet, nothing changes and the result is false.
template <class Db>
bool replaceCredential(Db& db, const SsoCredential& c) {
    auto update = db.prepare(
        "UPDATE sso_credentials SET resource_user = $3, sealed_password = $4"
        " WHERE principal_ref = $1 AND resource_ref = $2");
    update.bind(1, c.principalRef).bind(2, c.resourceRef);
    bindResourceUser(update, 3, c.resourceUser).bind(4, c.sealedPassword).run();
    // changes() counts the rows this UPDATE just touched, so true means a credential for the pair
    // existed.
    return db.changes() > 0;
}

template <class Db>
bool deleteCredential(Db& db, std::int64_t principalRef, std::int64_t resourceRef) {
    return changedByIds(db, "DELETE FROM sso_credentials WHERE principal_ref = $1 AND resource_ref = $2",
                        principalRef, resourceRef);
}

// Only the first matching row is read.
template <class Db>
std::optional<SsoCredential> findCredential(Db& db, std::int64_t principalRef, std::int64_t resourceRef) {
    auto q = db.prepare(OX_CREDENTIAL_SELECT " WHERE c.principal_ref = $1 AND c.resource_ref = $2");
    q.bind(1, principalRef).bind(2, resourceRef);
    if (!q.step()) return std::nullopt;
    return credentialFrom(q);
}

// Web resources first, then groups, each in name order.
template <class D>
std::vector<SsoCredential> credentialsOf(typename D::Db& db, std::int64_t principalRef) {
    // The kind sort is numeric: is_group 0 before 1 gives web resources first, then groups.
    static constexpr auto kSql =
        OX_CREDENTIAL_SELECT " WHERE c.principal_ref = $1 ORDER BY r.is_group, " + sorted<D>("r.name");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, principalRef);
    std::vector<SsoCredential> out;
    while (q.step()) out.push_back(credentialFrom(q));
    return out;
}

}  // namespace oxmgrd::sql
