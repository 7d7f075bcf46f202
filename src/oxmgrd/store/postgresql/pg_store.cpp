/*
 * Opens a domain's store as one schema of a PostgreSQL database, creating that schema on request
 * and migrating it. Transaction, savepoint and change-count calls pass straight to the
 * PgConnection.
 */
#include "oxmgrd/store/postgresql/pg_store.h"

#include "oxmgrd/store/savepoint_sql.h"
#include "runtime/svc/statuses.h"

namespace oxmgrd {
// The shared SQL store templates are instantiated here with PgDialect.
template class SqlSsoStore<postgresql::PgDialect>;
template class SqlStore<postgresql::PgDialect>;
}  // namespace oxmgrd

namespace oxmgrd::postgresql {

std::unique_ptr<PgStore> PgStore::open(const PgLocation& where, const std::string& schema, Mode mode) {
    // A name quoteIdentifier refuses throws here, before the store is made.
    const std::string quoted = quoteIdentifier(schema);
    std::unique_ptr<PgStore> store(new PgStore(where, schema));
    if (mode == Mode::Create) {
        // A new store is a new schema: one of that name already there is another store.
        store->db_.begin(true);
        const bool taken = store->db_.run("SELECT 1 FROM pg_namespace WHERE nspname = $1", {schema}).rows() > 0;
        if (!taken) store->db_.exec(("CREATE SCHEMA " + quoted).c_str());
        store->db_.commit();
        // Thrown only after the commit, so no transaction is left open; when the name was taken,
        // CREATE was skipped and the commit changes nothing.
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

}  // namespace oxmgrd::postgresql
