// What SQLite spells its own way in the statements both backends share (sql_dialect.h).
#pragma once

#include "oxmgrd/store/sql_dialect.h"
#include "oxmgrd/store/sqlite/sqlite_db.h"

namespace oxmgrd::sqlite {

struct SqliteDialect {
    using Db = Database;
    using Statement = sqlite::Statement;
    using Transaction = sqlite::Transaction;

    // Name columns are COLLATE NOCASE: they compare and sort as names as they stand.
    static constexpr sql::SqlText kFold{""};
    static constexpr sql::SqlText kFoldEnd{""};
    static constexpr sql::SqlText kSortEnd{""};
    static constexpr sql::SqlText kUserGroupsOrder{"g.group_id"};

    // The new row's id is the connection's last rowid.
    static constexpr sql::SqlText kReturningId{""};
    static std::optional<std::int64_t> insertUnlessTaken(Statement& insert) { return insert.insertUnlessTaken(); }
    static std::int64_t insertedId(Db& db, Statement&) { return sqlite3_last_insert_rowid(db.handle()); }

    static constexpr sql::SqlText kInsertOrIgnore{"INSERT OR IGNORE INTO "};
    static constexpr sql::SqlText kOnConflictIgnore{""};
    static constexpr sql::SqlText kRowOrder{"rowid"};

    // A writer holds the whole database (BEGIN IMMEDIATE): no row needs a lock of its own.
    static constexpr sql::SqlText kForUpdate{""};
    static bool lockRows(Db&) { return false; }

    static void bindNoLimit(Statement& q, int index) { q.bind(index, std::int64_t{-1}); }

    static constexpr sql::SqlText kInteger{"INTEGER"};
    static constexpr sql::SqlText kLedgerExists{
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'"};
    // The write transaction (BEGIN IMMEDIATE) is the lock already.
    static void lockMigrations(Db&) {}
};

static_assert(sql::SqlDialect<SqliteDialect>);

}  // namespace oxmgrd::sqlite
