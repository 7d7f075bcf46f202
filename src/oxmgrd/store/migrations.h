// A store's schema migrations as a backend runs them, and their runner, written once over the
// backend's dialect D (sql_dialect.h). The missing migrations are applied in order, all in one
// write transaction, and each is recorded in schema_migrations; a store whose recorded version is
// newer than this server knows is refused (kStoreTooNew) rather than used.
#pragma once

#include "oxmgrd/store/records.h"
#include "oxmgrd/store/sql_dialect.h"
#include "runtime/svc/statuses.h"

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

namespace oxmgrd {

struct Migration {
    int version;              // 1, 2, 3, ... without gaps
    const char* description;  // recorded beside the version
    const char* sql;          // fixed text, one or more statements
};

// The highest version recorded, 0 for a store without migrations.
template <sql::SqlDialect D>
int schemaVersion(typename D::Db& db) {
    auto ledger = db.prepare(D::kLedgerExists.c_str());
    if (!ledger.step()) return 0;
    auto q = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    q.step();
    return static_cast<int>(q.integer(0));
}

// Applies the migrations the store lacks; returns the resulting version. Throws StoreError.
template <sql::SqlDialect D>
int migrate(typename D::Db& db, std::span<const Migration> migrations) {
    static constexpr auto kLedger = "CREATE TABLE IF NOT EXISTS schema_migrations ( version " + D::kInteger +
                                    " PRIMARY KEY, description TEXT NOT NULL, applied_at " + D::kInteger +
                                    " NOT NULL)";
    const int latest = migrations.empty() ? 0 : migrations.back().version;
    auto refuseNewer = [latest](int current) {
        if (current > latest)
            throw StoreError(oxstatus::kStoreTooNew, "the store has schema version " + std::to_string(current) +
                                                         ", this server knows up to " + std::to_string(latest));
    };
    // Checked without the write lock first: a store that is up to date (the usual case) takes none.
    {
        typename D::Transaction read(db, false);
        const int current = schemaVersion<D>(db);
        refuseNewer(current);
        if (current == latest) return current;
    }
    // Under the lock: another server may have migrated in the meantime.
    typename D::Transaction tx(db, true);
    D::lockMigrations(db);
    db.exec(kLedger.c_str());
    int current = schemaVersion<D>(db);
    refuseNewer(current);
    for (const Migration& m : migrations) {
        if (m.version <= current) continue;
        if (m.version != current + 1)
            throw StoreError(oxstatus::kStoreFailure,
                             "schema migration " + std::to_string(m.version) + " is out of order");
        db.exec(m.sql);
        db.prepare("INSERT INTO schema_migrations (version, description, applied_at) VALUES ($1, $2, $3)")
            .bind(1, static_cast<std::int64_t>(m.version))
            .bind(2, m.description)
            .bind(3, static_cast<std::int64_t>(std::time(nullptr)))
            .run();
        current = m.version;
    }
    tx.commit();
    return current;
}

}  // namespace oxmgrd
