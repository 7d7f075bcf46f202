#include "oxmgrd/store/postgresql/pg_store.h"

#include "oxmgrd/store/directory_sql.h"
#include "oxmgrd/store/savepoint_sql.h"
#include "runtime/svc/statuses.h"

#include <string_view>

namespace oxmgrd {
template class SqlStore<postgresql::PgConnection>;
template class SqlSsoStore<postgresql::PgConnection>;
}  // namespace oxmgrd

namespace oxmgrd::postgresql {

using sql::epochSeconds;

std::unique_ptr<PgStore> PgStore::open(const PgLocation& where, const std::string& schema, Mode mode) {
    const std::string quoted = quoteIdentifier(schema);
    std::unique_ptr<PgStore> store(new PgStore(where, schema));
    if (mode == Mode::Create) {
        // A new store is a new schema: one of that name already there is another store.
        store->db_.begin(true);
        const bool taken = store->db_.run("SELECT 1 FROM pg_namespace WHERE nspname = $1", {schema}).rows() > 0;
        if (!taken) store->db_.exec(("CREATE SCHEMA " + quoted).c_str());
        store->db_.commit();
        if (taken) throw StoreError(oxstatus::kStoreFailure, "the database already holds a store named " + schema);
    }
    useSchema(store->db_, schema, false);
    migrate(store->db_);
    return store;
}

std::string PgStore::source() { return "postgresql:" + schema_; }

void PgStore::begin(bool write) { db_.begin(write); }

void PgStore::commit() { db_.commit(); }

void PgStore::rollback() noexcept { db_.rollback(); }

void PgStore::savepoint(const char* name) { db_.exec(savepointSql("SAVEPOINT ", name).c_str()); }

void PgStore::rollbackTo(const char* name) { db_.exec(savepointSql("ROLLBACK TO ", name).c_str()); }

void PgStore::release(const char* name) { db_.exec(savepointSql("RELEASE ", name).c_str()); }

bool PgStore::inTransaction() { return db_.inTransaction(); }

std::uint64_t PgStore::changeCount() { return db_.totalChanges(); }

std::optional<Principal> PgStore::findPrincipal(const std::string& loginId) {
    PgStatement q = db_.prepare(OX_PRINCIPAL_SELECT "ox_fold(login_id) = ox_fold($1)");
    q.bind(1, loginId);
    return sql::principalFrom(q);
}

std::optional<Principal> PgStore::findPrincipalByDn(const std::string& dn) {
    PgStatement q = db_.prepare(OX_PRINCIPAL_SELECT "ox_fold(dn) = ox_fold($1)");
    q.bind(1, dn);
    return sql::principalFrom(q);
}

std::optional<std::int64_t> PgStore::addPrincipal(const NewPrincipal& p) {
    PgStatement insert = db_.prepare(
        "INSERT INTO principals (login_id, dn, cn, sn, description, password_hash, flags, created_at, updated_at,"
        " password_changed_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8, $8) RETURNING id");
    insert.bind(1, p.loginId).bind(2, p.dn).bind(3, p.cn).bind(4, p.sn).bind(5, p.description);
    if (p.passwordHash.empty())
        insert.bindNull(6);
    else
        insert.bind(6, p.passwordHash);
    insert.bind(7, static_cast<std::int64_t>(p.flags)).bind(8, epochSeconds());
    if (!insert.runUnlessTaken() || !insert.step()) return std::nullopt;
    return insert.integer(0);
}

std::optional<std::int64_t> PgStore::findGroup(const std::string& groupId) {
    PgStatement q = db_.prepare("SELECT id FROM groups WHERE ox_fold(group_id) = ox_fold($1) AND is_group = 1");
    q.bind(1, groupId);
    return sql::firstId(q);
}

std::optional<std::int64_t> PgStore::addGroup(const NewGroup& g) {
    PgStatement insert = db_.prepare(
        "INSERT INTO groups (group_id, dn, cn, description, container, created_at) VALUES ($1, $2, $3, $4, $5, $6) RETURNING id");
    insert.bind(1, g.groupId).bind(2, g.dn).bind(3, g.cn).bind(4, g.description).bind(5, g.container).bind(6, epochSeconds());
    if (!insert.runUnlessTaken() || !insert.step()) return std::nullopt;
    return insert.integer(0);
}

bool PgStore::isMemberOfAny(std::int64_t principalId, std::span<const char* const> groupIds) {
    PgStatement q = db_.prepare(
        "SELECT 1 FROM memberships m JOIN groups g ON g.id = m.group_ref"
        " WHERE m.principal_ref = $1 AND ox_fold(g.group_id) = ox_fold($2) AND g.is_group = 1");
    for (const char* group : groupIds) {
        q.reset();
        if (q.bind(1, principalId).bind(2, group).step()) return true;
    }
    return false;
}

std::vector<std::string> PgStore::groupsOf(std::int64_t principalId) {
    PgStatement q = db_.prepare(
        "SELECT g.group_id FROM memberships m JOIN groups g ON g.id = m.group_ref"
        " WHERE m.principal_ref = $1 AND g.is_group = 1 ORDER BY ox_fold(g.group_id), g.group_id");
    q.bind(1, principalId);
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

}  // namespace oxmgrd::postgresql
