// A thin RAII layer over one SQLite connection: prepared statements with bound parameters only,
// and a failure of any call becomes a StoreError (never a half-checked return code).
#pragma once

#include "oxmgrd/store/records.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace oxmgrd::sqlite {

class Statement;

// SQL that both backends run numbers its parameters as PostgreSQL does ($1, $2, ...); SQLite's
// own form is ?1. The text with every $<digits> outside quotes made ?<digits>; SQLite's other
// forms pass unchanged.
std::string sqliteParameters(std::string_view sql);

class Database {
public:
    // Opens path (which must exist unless create is set); throws StoreError.
    Database(const std::string& path, bool create);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }
    // Rows the last INSERT, UPDATE or DELETE changed.
    std::uint64_t changes() const { return static_cast<std::uint64_t>(sqlite3_changes64(db_)); }
    // Runs fixed SQL text (schema, pragmas, transaction control); never text built from input.
    void exec(const char* sql);
    Statement prepare(const char* sql);
    [[noreturn]] void fail(const char* what) const;

    // Statements are kept prepared per connection and reused: parsing SQL costs more than
    // running the small queries of a command.
    struct Pool {
        std::vector<sqlite3_stmt*> idle;
    };
    sqlite3_stmt* acquire(const char* sql, Pool*& pool);
    static void release(Pool* pool, sqlite3_stmt* stmt);

private:
    struct SqlHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view sql) const { return std::hash<std::string_view>{}(sql); }
    };
    sqlite3* db_ = nullptr;
    // Idle prepared statements by SQL text (the map's nodes, and so the pools, never move).
    std::unordered_map<std::string, Pool, SqlHash, std::equal_to<>> pools_;
};

class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    // Parameters are numbered from 1.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);
    Statement& bindNull(int index);

    // Ready to run again with new parameters.
    void reset();
    // True when a row is ready, false when the statement is done.
    bool step();
    // Steps to the end; the statement must produce no row.
    void run();
    // run(), but false instead of a StoreError when a constraint refused the row (a UNIQUE or
    // primary key one where callers use it: the name or pair is taken); nothing was changed.
    bool runUnlessTaken();
    // runUnlessTaken() for an INSERT: the new row's id, or nullopt when a constraint refused it.
    std::optional<std::int64_t> insertUnlessTaken();

    std::int64_t integer(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    Database& db_;
    Database::Pool* pool_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN (IMMEDIATE for writers, so that a writer waits for the lock up front instead of failing
// on upgrade) ... COMMIT; rolled back unless committed.
class Transaction {
public:
    Transaction(Database& db, bool write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool open_ = true;
};

}  // namespace oxmgrd::sqlite
