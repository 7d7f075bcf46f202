// What PostgreSQL spells its own way in the statements both backends share (sql_dialect.h).
#pragma once

#include "oxmgrd/store/postgresql/pg_connection.h"
#include "oxmgrd/store/sql_dialect.h"

namespace oxmgrd::postgresql {

// Any fixed number: the lock under which servers sharing the database create schemas and migrate
// one at a time.
inline constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7165245901)";

struct PgDialect {
    using Db = PgConnection;
    using Statement = PgStatement;
    using Transaction = PgTransaction;

    // Names compare folded (ox_fold, A-Z alone, whatever the database's locale) and sort by the
    // folded bytes. A user's groups have always sorted by the folded id in the database's own
    // collation, then by the id.
    static constexpr sql::SqlText kFold{"ox_fold("};
    static constexpr sql::SqlText kFoldEnd{")"};
    static constexpr sql::SqlText kSortEnd{") COLLATE \"C\""};
    static constexpr sql::SqlText kUserGroupsOrder{"ox_fold(g.group_id), g.group_id"};

    static constexpr sql::SqlText kReturningId{" RETURNING id"};
    static std::optional<std::int64_t> insertUnlessTaken(Statement& insert) {
        if (!insert.runUnlessTaken() || !insert.step()) return std::nullopt;
        return insert.integer(0);
    }
    static std::int64_t insertedId(Db&, Statement& insert) {
        insert.step();
        return insert.integer(0);
    }

    static constexpr sql::SqlText kInsertOrIgnore{"INSERT INTO "};
    static constexpr sql::SqlText kOnConflictIgnore{" ON CONFLICT DO NOTHING"};
    // Rows have no order of their own: the attribute tables keep one in a column.
    static constexpr sql::SqlText kRowOrder{"seq"};

    // A writer locks the record it read: whoever writes it next waits, then reads the new
    // revision, so that a whole-record rewrite checked against its revision loses no other's
    // update.
    static constexpr sql::SqlText kForUpdate{" FOR UPDATE"};
    static bool lockRows(Db& db) { return db.writing(); }

    // LIMIT NULL is no limit (a negative one is an error).
    static void bindNoLimit(Statement& q, int index) { q.bindNull(index); }

    static constexpr sql::SqlText kInteger{"BIGINT"};
    static constexpr sql::SqlText kLedgerExists{"SELECT 1 WHERE to_regclass('schema_migrations') IS NOT NULL"};
    static void lockMigrations(Db& db) { db.run(kMigrationLock); }
};

static_assert(sql::SqlDialect<PgDialect>);

}  // namespace oxmgrd::postgresql
