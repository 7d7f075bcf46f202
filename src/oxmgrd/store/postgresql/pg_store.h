// The store on PostgreSQL: one schema of a database per store, reached through libpq
// (pg_connection.h). One PgStore is one connection; its operations are SqlStore's over the
// PostgreSQL dialect (pg_dialect.h).
#pragma once

#include "oxmgrd/store/postgresql/pg_connection.h"
#include "oxmgrd/store/postgresql/pg_dialect.h"
#include "oxmgrd/store/postgresql/pg_schema.h"
#include "oxmgrd/store/sql_store.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/store/store_tables.h"

#include <memory>
#include <string>

namespace oxmgrd {
// Made once, in pg_store.cpp.
extern template class SqlSsoStore<postgresql::PgDialect>;
extern template class SqlStore<postgresql::PgDialect>;
}  // namespace oxmgrd

namespace oxmgrd::postgresql {

class PgTables final : public StoreTables {
public:
    explicit PgTables(PgConnection& db) : db_(db) {}

    void beginSnapshot() override;
    std::vector<std::string> names() override;
    std::vector<std::string> columns(const std::string& table) override;
    void read(const std::string& table, const std::vector<std::string>& columns, const char* orderBy,
              const std::function<void(const TableRow&)>& row) override;
    void clear(const std::string& table) override;
    void insert(const std::string& table, const std::vector<std::string>& columns, const TableRow& row) override;
    void settleIds(const std::string& table) override;

private:
    PgConnection& db_;
};

class PgStore final : public SqlStore<PgDialect> {
public:
    // Opens the store that is schema in the database at where (for Create, makes it: it must
    // not exist) and brings its schema up to date. Throws StoreError.
    static std::unique_ptr<PgStore> open(const PgLocation& where, const std::string& schema, Mode mode);

    PgConnection& db() { return db_; }

    int schemaVersion() override { return postgresql::schemaVersion(db_); }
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
    PgStore(const PgLocation& where, std::string schema)
        : SqlStore(where), schema_(std::move(schema)), tables_(db_) {}

    std::string schema_;
    PgTables tables_;
};

}  // namespace oxmgrd::postgresql
