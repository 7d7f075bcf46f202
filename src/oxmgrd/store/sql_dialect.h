// The dialect hook: a small traits type per backend (sqlite/sqlite_dialect.h,
// postgresql/pg_dialect.h) for what the two SQL backends spell differently, and the pieces of
// statement text made from it. Everything else of a statement is written once, over the traits
// (sql_store.h and the *_sql.h files), with parameters numbered $1, $2 (SQLite's layer rewrites
// them to ?1, ?2). Every piece is fixed text: input only ever travels as a bound parameter.
//
// Names (user and group ids, DNs, policy, resource, server and domain names) compare without
// regard to ASCII case on both backends: on SQLite by their columns' NOCASE collation, so that a
// name is its column as it stands; on PostgreSQL through ox_fold on both sides, and lists sort by
// the folded bytes (COLLATE "C").
#pragma once

#include "oxmgrd/store/sql_text.h"

#include <concepts>
#include <cstdint>
#include <optional>

namespace oxmgrd::sql {

template <class D>
concept SqlDialect = requires(typename D::Db& db, typename D::Statement& q) {
    // A name as it compares is kFold + expression + kFoldEnd; as it sorts, kFold + expression +
    // kSortEnd.
    D::kFold.c_str();
    D::kFoldEnd.c_str();
    D::kSortEnd.c_str();
    // An insert that hands back its id ends in kReturningId; insertUnlessTaken runs it (nullopt
    // when a UNIQUE constraint refused the row), insertedId reads the id after a plain run().
    D::kReturningId.c_str();
    { D::insertUnlessTaken(q) } -> std::same_as<std::optional<std::int64_t>>;
    { D::insertedId(db, q) } -> std::same_as<std::int64_t>;
    // An insert that leaves a row already there alone: kInsertOrIgnore + "t (...) VALUES (...)" +
    // kOnConflictIgnore.
    D::kInsertOrIgnore.c_str();
    D::kOnConflictIgnore.c_str();
    // What keeps the order in which the rows of an extended-attribute table were added.
    D::kRowOrder.c_str();
    // Where lockRows(db), a read of a record its writer is about to rewrite ends in kForUpdate.
    D::kForUpdate.c_str();
    { D::lockRows(db) } -> std::same_as<bool>;
    // The order of a user's groups (groupsOf).
    D::kUserGroupsOrder.c_str();
    // Binds "no limit" to a LIMIT parameter.
    D::bindNoLimit(q, 1);

    // For the migrations (migrations.h): the type of an integer column, a query that returns a row
    // when the ledger schema_migrations exists, a transaction (Db&, write) rolled back unless
    // committed, and what makes servers sharing the store migrate one at a time.
    D::kInteger.c_str();
    D::kLedgerExists.c_str();
    typename D::Transaction;
    D::lockMigrations(db);
};

template <class D, class T>
constexpr auto folded(const T& expression) {
    return D::kFold + expression + D::kFoldEnd;
}

template <class D, class T>
constexpr auto sorted(const T& expression) {
    return D::kFold + expression + D::kSortEnd;
}

// column = parameter, compared as names.
template <class D, class C, class P>
constexpr auto nameIs(const C& column, const P& parameter) {
    return folded<D>(column) + " = " + folded<D>(parameter);
}

}  // namespace oxmgrd::sql
