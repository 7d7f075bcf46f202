#include "oxmgrd/store/sqlite/sqlite_store.h"

namespace oxmgrd::sqlite {

namespace {

std::int64_t kindColumn(SsoKind kind) { return kind == SsoKind::Group ? 1 : 0; }
SsoKind kindOf(std::int64_t column) { return column ? SsoKind::Group : SsoKind::WebResource; }

Statement& bindUser(Statement& q, int index, const std::optional<std::string>& user) {
    return user ? q.bind(index, *user) : q.bindNull(index);
}

#define OX_CREDENTIAL_SELECT                                                                        \
    "SELECT c.principal_ref, c.resource_ref, r.is_group, r.name, c.resource_user, c.sealed_password" \
    " FROM sso_credentials c JOIN sso_resources r ON r.id = c.resource_ref"

SsoCredential credentialRow(Statement& q) {
    SsoCredential c;
    c.principalRef = q.integer(0);
    c.resourceRef = q.integer(1);
    c.kind = kindOf(q.integer(2));
    c.resourceName = q.text(3);
    if (!q.isNull(4)) c.resourceUser = q.text(4);
    c.sealedPassword = q.text(5);
    return c;
}

}  // namespace

std::optional<std::int64_t> SqliteSsoStore::addResource(SsoKind kind, const std::string& name,
                                                  const std::string& description) {
    Statement insert = db_.prepare("INSERT INTO sso_resources (name, is_group, description) VALUES (?1, ?2, ?3)");
    insert.bind(1, name).bind(2, kindColumn(kind)).bind(3, description);
    return insert.insertUnlessTaken();
}

std::optional<SsoResource> SqliteSsoStore::findResource(SsoKind kind, const std::string& name) {
    Statement q = db_.prepare("SELECT id, name, description FROM sso_resources WHERE is_group = ?1 AND name = ?2");
    q.bind(1, kindColumn(kind)).bind(2, name);
    if (!q.step()) return std::nullopt;
    return SsoResource{q.integer(0), kind, q.text(1), q.text(2)};
}

std::vector<std::string> SqliteSsoStore::listResources(SsoKind kind) {
    Statement q = db_.prepare("SELECT name FROM sso_resources WHERE is_group = ?1 ORDER BY name");
    q.bind(1, kindColumn(kind));
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

void SqliteSsoStore::deleteResource(std::int64_t id) {
    db_.prepare("DELETE FROM sso_resources WHERE id = ?1").bind(1, id).run();
}

bool SqliteSsoStore::addMember(std::int64_t groupRef, std::int64_t resourceRef) {
    Statement insert = db_.prepare("INSERT INTO sso_group_members (group_ref, resource_ref) VALUES (?1, ?2)");
    insert.bind(1, groupRef).bind(2, resourceRef);
    return insert.runUnlessTaken();
}

bool SqliteSsoStore::removeMember(std::int64_t groupRef, std::int64_t resourceRef) {
    db_.prepare("DELETE FROM sso_group_members WHERE group_ref = ?1 AND resource_ref = ?2")
        .bind(1, groupRef)
        .bind(2, resourceRef)
        .run();
    return sqlite3_changes(db_.handle()) > 0;
}

std::vector<std::string> SqliteSsoStore::membersOf(std::int64_t groupRef) {
    Statement q = db_.prepare(
        "SELECT r.name FROM sso_group_members m JOIN sso_resources r ON r.id = m.resource_ref"
        " WHERE m.group_ref = ?1 ORDER BY r.name");
    q.bind(1, groupRef);
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

bool SqliteSsoStore::addCredential(const SsoCredential& c) {
    Statement insert = db_.prepare(
        "INSERT INTO sso_credentials (principal_ref, resource_ref, resource_user, sealed_password)"
        " VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, c.principalRef).bind(2, c.resourceRef);
    bindUser(insert, 3, c.resourceUser).bind(4, c.sealedPassword);
    return insert.runUnlessTaken();
}

bool SqliteSsoStore::replaceCredential(const SsoCredential& c) {
    Statement update = db_.prepare(
        "UPDATE sso_credentials SET resource_user = ?3, sealed_password = ?4"
        " WHERE principal_ref = ?1 AND resource_ref = ?2");
    update.bind(1, c.principalRef).bind(2, c.resourceRef);
    bindUser(update, 3, c.resourceUser).bind(4, c.sealedPassword).run();
    return sqlite3_changes(db_.handle()) > 0;
}

bool SqliteSsoStore::deleteCredential(std::int64_t principalRef, std::int64_t resourceRef) {
    db_.prepare("DELETE FROM sso_credentials WHERE principal_ref = ?1 AND resource_ref = ?2")
        .bind(1, principalRef)
        .bind(2, resourceRef)
        .run();
    return sqlite3_changes(db_.handle()) > 0;
}

std::optional<SsoCredential> SqliteSsoStore::findCredential(std::int64_t principalRef, std::int64_t resourceRef) {
    Statement q = db_.prepare(OX_CREDENTIAL_SELECT " WHERE c.principal_ref = ?1 AND c.resource_ref = ?2");
    q.bind(1, principalRef).bind(2, resourceRef);
    if (!q.step()) return std::nullopt;
    return credentialRow(q);
}

std::vector<SsoCredential> SqliteSsoStore::credentialsOf(std::int64_t principalRef) {
    Statement q = db_.prepare(OX_CREDENTIAL_SELECT " WHERE c.principal_ref = ?1 ORDER BY r.is_group, r.name");
    q.bind(1, principalRef);
    std::vector<SsoCredential> out;
    while (q.step()) out.push_back(credentialRow(q));
    return out;
}

}  // namespace oxmgrd::sqlite
