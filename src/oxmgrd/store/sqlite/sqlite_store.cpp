#include "oxmgrd/store/sqlite/sqlite_store.h"

#include "oxmgrd/store/directory_sql.h"
#include "oxmgrd/store/savepoint_sql.h"
#include "runtime/svc/statuses.h"

#include <string_view>

namespace oxmgrd {
template class SqlStore<sqlite::Database>;
template class SqlSsoStore<sqlite::Database>;
}  // namespace oxmgrd

namespace oxmgrd::sqlite {

using sql::epochSeconds;

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, Mode mode,
                                               std::span<const Migration> migrations) {
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, mode == Mode::Create));
    migrate(store->db_, migrations);
    return store;
}

std::string SqliteStore::source() {
    const char* file = sqlite3_db_filename(db_.handle(), "main");
    return file ? file : "";
}

// Transaction control goes through the statement cache: every command opens one.
void SqliteStore::begin(bool write) { db_.prepare(write ? "BEGIN IMMEDIATE" : "BEGIN").run(); }

void SqliteStore::commit() { db_.prepare("COMMIT").run(); }

void SqliteStore::rollback() noexcept {
    // A failed rollback leaves SQLite to roll back when the connection closes.
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteStore::savepoint(const char* name) { db_.prepare(savepointSql("SAVEPOINT ", name).c_str()).run(); }

void SqliteStore::rollbackTo(const char* name) { db_.prepare(savepointSql("ROLLBACK TO ", name).c_str()).run(); }

void SqliteStore::release(const char* name) { db_.prepare(savepointSql("RELEASE ", name).c_str()).run(); }

bool SqliteStore::inTransaction() { return sqlite3_get_autocommit(db_.handle()) == 0; }

std::uint64_t SqliteStore::changeCount() { return static_cast<std::uint64_t>(sqlite3_total_changes64(db_.handle())); }

std::optional<Principal> SqliteStore::findPrincipal(const std::string& loginId) {
    Statement q = db_.prepare(OX_PRINCIPAL_SELECT "login_id = ?1");
    q.bind(1, loginId);
    return sql::principalFrom(q);
}

std::optional<Principal> SqliteStore::findPrincipalByDn(const std::string& dn) {
    Statement q = db_.prepare(OX_PRINCIPAL_SELECT "dn = ?1");
    q.bind(1, dn);
    return sql::principalFrom(q);
}

std::optional<std::int64_t> SqliteStore::addPrincipal(const NewPrincipal& p) {
    Statement insert = db_.prepare(
        "INSERT INTO principals (login_id, dn, cn, sn, description, password_hash, flags, created_at, updated_at,"
        " password_changed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?8)");
    insert.bind(1, p.loginId).bind(2, p.dn).bind(3, p.cn).bind(4, p.sn).bind(5, p.description);
    if (p.passwordHash.empty())
        insert.bindNull(6);
    else
        insert.bind(6, p.passwordHash);
    insert.bind(7, static_cast<std::int64_t>(p.flags)).bind(8, epochSeconds());
    return insert.insertUnlessTaken();
}

std::optional<std::int64_t> SqliteStore::findGroup(const std::string& groupId) {
    Statement q = db_.prepare("SELECT id FROM groups WHERE group_id = ?1 AND is_group = 1");
    q.bind(1, groupId);
    return sql::firstId(q);
}

std::optional<std::int64_t> SqliteStore::addGroup(const NewGroup& g) {
    Statement insert = db_.prepare(
        "INSERT INTO groups (group_id, dn, cn, description, container, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind(1, g.groupId).bind(2, g.dn).bind(3, g.cn).bind(4, g.description).bind(5, g.container).bind(6, epochSeconds());
    return insert.insertUnlessTaken();
}

bool SqliteStore::isMemberOfAny(std::int64_t principalId, std::span<const char* const> groupIds) {
    Statement q = db_.prepare(
        "SELECT 1 FROM memberships m JOIN groups g ON g.id = m.group_ref"
        " WHERE m.principal_ref = ?1 AND g.group_id = ?2 AND g.is_group = 1");
    for (const char* group : groupIds) {
        q.reset();
        if (q.bind(1, principalId).bind(2, group).step()) return true;
    }
    return false;
}

std::vector<std::string> SqliteStore::groupsOf(std::int64_t principalId) {
    Statement q = db_.prepare(
        "SELECT g.group_id FROM memberships m JOIN groups g ON g.id = m.group_ref"
        " WHERE m.principal_ref = ?1 AND g.is_group = 1 ORDER BY g.group_id");
    q.bind(1, principalId);
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

}  // namespace oxmgrd::sqlite

namespace oxmgrd::sqlite {

StoreHealth inspect(const std::string& path) {
    Database db(path, false);
    StoreHealth health;
    Statement check(db, "PRAGMA integrity_check");
    while (check.step()) {
        std::string line = check.text(0);
        if (line != "ok" && health.faults.size() < 5) health.faults.push_back(line);
    }
    health.version = schemaVersion(db);
    health.latest = storeMigrations().back().version;
    return health;
}

}  // namespace oxmgrd::sqlite
