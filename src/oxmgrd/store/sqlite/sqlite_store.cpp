/*
 * Builds SqliteStore on one Database connection. Transaction and savepoint control run as cached
 * prepared statements, and open brings the schema up to date before it returns. inspect opens an
 * existing file on a connection of its own and reports on its integrity.
 */
#include "oxmgrd/store/sqlite/sqlite_store.h"

#include "oxmgrd/store/savepoint_sql.h"
#include "runtime/svc/statuses.h"

namespace oxmgrd {
// The only explicit instantiations, the ones the header's extern declarations refer to.
template class SqlSsoStore<sqlite::SqliteDialect>;
template class SqlStore<sqlite::SqliteDialect>;
}  // namespace oxmgrd

namespace oxmgrd::sqlite {

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, Mode mode,
                                               std::span<const Migration> migrations) {
    // If migrate throws, the unique_ptr closes the connection as the stack unwinds.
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

// Each savepoint name makes its own SQL text and so gets its own pooled statement.
void SqliteStore::savepoint(const char* name) { db_.prepare(savepointSql("SAVEPOINT ", name).c_str()).run(); }

void SqliteStore::rollbackTo(const char* name) { db_.prepare(savepointSql("ROLLBACK TO ", name).c_str()).run(); }

void SqliteStore::release(const char* name) { db_.prepare(savepointSql("RELEASE ", name).c_str()).run(); }

// SQLite is in autocommit mode exactly when no transaction is open.
bool SqliteStore::inTransaction() { return sqlite3_get_autocommit(db_.handle()) == 0; }

std::uint64_t SqliteStore::changeCount() { return static_cast<std::uint64_t>(sqlite3_total_changes64(db_.handle())); }

StoreHealth inspect(const std::string& path) {
    Database db(path, false);
    StoreHealth health;
    Statement check(db, "PRAGMA integrity_check");
    while (check.step()) {
        std::string line = check.text(0);
        // A healthy file yields the single row "ok". At most five fault lines are kept; the
        // remaining rows are only drained.
        if (line != "ok" && health.faults.size() < 5) health.faults.push_back(line);
    }
    health.version = schemaVersion(db);
    health.latest = storeMigrations().back().version;
    return health;
}

}  // namespace oxmgrd::sqlite
