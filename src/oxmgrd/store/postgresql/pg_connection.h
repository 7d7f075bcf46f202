// One connection to a PostgreSQL store through libpq: statements prepared once per connection
// and run with text parameters only (no input ever becomes SQL text), commits that wait for the
// server's WAL flush (synchronous_commit on), and a connection that was lost is made again on
// its next use. A failure becomes a StoreError: kStoreConnectionLost when the server could not
// be reached, so that a command fails with a clear status instead of waiting.
//
// The password never travels in the connection string (one that carries one is refused): it
// comes from a file of mode 0600, or libpq finds it in the standard password file.
#pragma once

#include "oxmgrd/store/records.h"

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace oxmgrd::postgresql {

// Where a store is: a libpq connection string (URI or keyword form) without a password, and
// optionally a file whose first line is the password.
struct PgLocation {
    std::string conninfo;
    std::string passwordFile;
};

// Whether text names a PostgreSQL store ("postgresql://..." or "postgres://...").
bool isPostgresLocation(std::string_view text);

// Throws StoreError(kStoreLocationRefused) when the connection string cannot be parsed or
// carries a password.
void checkConnectionString(const std::string& conninfo);

// The password in path: the file must be a regular file of the process's user, mode 0600 or
// stricter. Throws StoreError(kStoreLocationRefused).
std::string readPasswordFile(const std::string& path);

// A quoted SQL identifier for name, which must be 1 to 63 of [a-z0-9_] not starting with a
// digit (schema names are made by this server); throws StoreError otherwise.
std::string quoteIdentifier(std::string_view name);

// A parameter: nullopt is SQL NULL.
using PgParam = std::optional<std::string>;

class PgResult {
public:
    explicit PgResult(PGresult* result) : result_(result) {}
    int rows() const { return PQntuples(result_.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
    std::string text(int row, int column) const;
    std::int64_t integer(int row, int column) const;
    // Rows an INSERT, UPDATE or DELETE changed.
    std::uint64_t changed() const;
    PGresult* raw() const { return result_.get(); }

private:
    struct Clear {
        void operator()(PGresult* r) const { PQclear(r); }
    };
    std::unique_ptr<PGresult, Clear> result_;
};

class PgConnection;

// A statement with the shape of the SQLite store's (bind by number, step through rows), so that
// the two stores' code reads alike: it runs on the first step or run, prepared on its connection.
class PgStatement {
public:
    PgStatement(PgConnection& db, const char* sql) : db_(db), sql_(sql) {}

    PgStatement& bind(int index, std::string_view text);
    PgStatement& bind(int index, std::int64_t value);
    PgStatement& bindNull(int index);

    // Ready to run again (bound values are kept).
    void reset() {
        result_.reset();
        row_ = -1;
    }
    // True when a row is ready, false when the statement is done.
    bool step();
    void run();
    // False, with nothing changed, when the statement hit a unique constraint.
    bool runUnlessTaken();

    std::int64_t integer(int column) const { return result_->integer(row_, column); }
    std::string text(int column) const { return result_->text(row_, column); }
    bool isNull(int column) const { return result_->isNull(row_, column); }
    std::uint64_t changed() const { return result_ ? result_->changed() : 0; }

private:
    PgConnection& db_;
    std::string sql_;
    std::vector<PgParam> params_;
    std::optional<PgResult> result_;
    int row_ = -1;
};

class PgConnection {
public:
    // Connects at once; throws StoreError.
    explicit PgConnection(PgLocation location);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs fixed SQL text without parameters (schema, transaction control).
    void exec(const char* sql);
    // Runs sql (fixed text, parameters $1, $2, ...) prepared once per connection.
    PgResult run(const char* sql, const std::vector<PgParam>& params = {});
    // Like run, but a unique violation gives nullopt instead of throwing; within a transaction
    // the statement runs under a savepoint of its own, so that the transaction goes on.
    std::optional<PgResult> runUnlessTaken(const char* sql, const std::vector<PgParam>& params);

    PgStatement prepare(const char* sql) { return PgStatement(*this, sql); }
    // Rows changed by this connection's statements so far, and by the last one.
    std::uint64_t totalChanges() const { return totalChanges_; }
    std::uint64_t changes() const { return lastChanges_; }

    // Runs sql (fixed text, session settings) now and again on every reconnect.
    void onConnect(std::string sql);

    // Transaction control. A connection lost within a transaction is not made again until the
    // transaction is rolled back: its work is gone, and every statement until then fails. One
    // found lost by BEGIN (it broke while idle) is made again at once and the BEGIN repeated.
    void begin(bool write);
    // A read-only transaction that sees one state of the database throughout (REPEATABLE READ).
    void beginSnapshot();
    void commit();
    void rollback() noexcept;
    // Whether the open transaction was begun to write.
    bool writing() const { return transaction_ && writing_; }
    // Whether a transaction is open and usable on the server's side.
    bool inTransaction() const;

private:
    void connect();
    // Makes the connection again when it was lost (a transaction it held is gone with it, and
    // its caller has already been told so).
    void ensureConnected();
    // Throws the StoreError result (or a lost connection) stands for.
    [[noreturn]] void fail(PGresult* result);
    PgResult check(PGresult* result);
    const std::string& statementName(const char* sql);

    PgLocation location_;
    std::string password_;
    PGconn* conn_ = nullptr;
    std::map<std::string, std::string, std::less<>> prepared_;  // statement text -> name, on conn_
    bool transaction_ = false;                                   // begun and not yet ended
    bool writing_ = false;
    std::vector<std::string> sessionSql_;                        // onConnect's
    std::uint64_t totalChanges_ = 0, lastChanges_ = 0;
};

// begin(write) ... commit(); rolled back unless committed.
class PgTransaction {
public:
    PgTransaction(PgConnection& db, bool write) : db_(db) { db_.begin(write); }
    ~PgTransaction() {
        if (open_) db_.rollback();
    }
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    void commit() {
        db_.commit();
        open_ = false;
    }

private:
    PgConnection& db_;
    bool open_ = true;
};

}  // namespace oxmgrd::postgresql
