// The store on SQLite: one file per store (WAL mode, synchronous FULL). One SqliteStore is one
// connection; its operations are SqlStore's over the SQLite dialect (sqlite_dialect.h).
#pragma once

#include "oxmgrd/store/sqlite/schema.h"
#include "oxmgrd/store/sqlite/sqlite_db.h"
#include "oxmgrd/store/sqlite/sqlite_dialect.h"
#include "oxmgrd/store/sql_store.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/store/store_tables.h"

#include <memory>
#include <span>
#include <string>

namespace oxmgrd {
// Made once, in sqlite_store.cpp.
extern template class SqlSsoStore<sqlite::SqliteDialect>;
extern template class SqlStore<sqlite::SqliteDialect>;
}  // namespace oxmgrd

namespace oxmgrd::sqlite {

class SqliteTables final : public StoreTables {
public:
    explicit SqliteTables(Database& db) : db_(db) {}

    void beginSnapshot() override;
    std::vector<std::string> names() override;
    std::vector<std::string> columns(const std::string& table) override;
    void read(const std::string& table, const std::vector<std::string>& columns, const char* orderBy,
              const std::function<void(const TableRow&)>& row) override;
    void clear(const std::string& table) override;
    void insert(const std::string& table, const std::vector<std::string>& columns, const TableRow& row) override;
    void settleIds(const std::string& table) override;

private:
    Database& db_;
};

class SqliteStore final : public SqlStore<SqliteDialect> {
public:
    // Opens (or, for Create, makes: the file must not exist) the store at path and brings its
    // schema up to date with migrations. Throws StoreError.
    static std::unique_ptr<SqliteStore> open(const std::string& path, Mode mode,
                                             std::span<const Migration> migrations = storeMigrations());

    // The connection, for what only SQLite has (tests, checks).
    Database& db() { return db_; }

    int schemaVersion() override { return sqlite::schemaVersion(db_); }
    std::string source() override;
    void begin(bool write) override;
    void commit() override;
    void rollback() noexcept override;
    void savepoint(const char* name) override;
    void rollbackTo(const char* name) override;
    void release(const char* name) override;
    bool inTransaction() override;
    std::uint64_t changeCount() override;

    StoreTables& tables() override { return tables_; }

private:
    SqliteStore(const std::string& path, bool create) : SqlStore(path, create), tables_(db_) {}

    SqliteTables tables_;
};

// What inspectStore reports of the SQLite file at path.
StoreHealth inspect(const std::string& path);

}  // namespace oxmgrd::sqlite
