#include "oxmgrd/store/sqlite/sqlite_db.h"

#include "oxmgrd/store/sqlite/sync_counter.h"
#include "runtime/svc/statuses.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace oxmgrd::sqlite {

namespace {

// How long, in milliseconds, a call waits for another connection's lock before failing with
// SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

// Scans once, tracking only whether it is inside quotes, and replaces just the $ so the digits
// stay. For example, "x = $12 AND y = '$1'" becomes "x = ?12 AND y = '$1'". A $ followed by a
// non-digit is left alone.
std::string sqliteParameters(std::string_view sql) {
    std::string out(sql);
    char quote = 0;  // the quote that opened the text we are in ('' and "" reopen it at once)
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '$' && i + 1 < out.size() && out[i + 1] >= '0' && out[i + 1] <= '9') {
            out[i] = '?';
        }
    }
    return out;
}

Database::Database(const std::string& path, bool create) {
    if (create) {
        // Made here with mode 0600 so that the database never exists with a wider mode; SQLite
        // gives its -wal and -shm files the database's mode.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) throw StoreError(oxstatus::kStoreFailure, "the store cannot be created (errno " + std::to_string(errno) + ")");
        ::close(fd);
    }
    // Opened read-write without SQLITE_OPEN_CREATE, so a missing file fails here unless create
    // made it; NOFOLLOW refuses a symbolic link as the path.
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             syncCountingVfs());
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(oxstatus::kStoreFailure, "the store cannot be opened: " + msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // A throwing constructor never runs the destructor, so the handle must be closed here before
    // rethrowing.
    try {
        exec("PRAGMA foreign_keys = ON");
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        exec("PRAGMA trusted_schema = OFF");
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Database::~Database() {
    for (auto& [sql, pool] : pools_)
        for (sqlite3_stmt* stmt : pool.idle) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
}

// Finds the pool from the caller's text without building a string, because the hash is
// transparent, and creates an empty pool on first use. An idle statement is reused; otherwise a
// new one is prepared. Two live Statements with the same text therefore hold two prepared
// statements, and both later return to the same pool.
sqlite3_stmt* Database::acquire(const char* sql, Pool*& pool) {
    auto it = pools_.find(std::string_view(sql));
    if (it == pools_.end()) it = pools_.emplace(sql, Pool{}).first;
    pool = &it->second;
    if (!pool->idle.empty()) {
        sqlite3_stmt* stmt = pool->idle.back();
        pool->idle.pop_back();
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    // Once per statement text and connection: the statement is kept prepared afterwards.
    const std::string text = sqliteParameters(sql);
    if (sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        fail("prepare");
    return stmt;
}

// A moved-from Statement passes null and returns nothing. Resetting and clearing bindings here
// means the next user starts before the first row, with every parameter NULL.
void Database::release(Pool* pool, sqlite3_stmt* stmt) {
    if (!stmt) return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    pool->idle.push_back(stmt);
}

void Database::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw StoreError(oxstatus::kStoreFailure, "store: " + msg);
    }
}

Statement Database::prepare(const char* sql) { return Statement(*this, sql); }

void Database::fail(const char* what) const {
    throw StoreError(oxstatus::kStoreFailure, std::string("store: ") + what + ": " + sqlite3_errmsg(db_));
}

Statement::Statement(Database& db, const char* sql) : db_(db) { stmt_ = db.acquire(sql, pool_); }

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), pool_(other.pool_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement::~Statement() { Database::release(pool_, stmt_); }

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so text may end before the statement runs.
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        db_.fail("bind");
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) db_.fail("bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) db_.fail("bind");
    return *this;
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.fail("step");
}

// Takes a single step; the statement stays where it stopped until reset or the destructor rewinds
// it.
void Statement::run() {
    if (step()) throw StoreError(oxstatus::kStoreFailure, "store: a statement returned rows where none were expected");
}

bool Statement::runUnlessTaken() {
    try {
        run();
        return true;
    } catch (const StoreError&) {
        // With extended codes on, the primary code is the low byte. Every kind of constraint
        // failure (UNIQUE, NOT NULL, FOREIGN KEY, CHECK) therefore returns false here, and any
        // other failure is rethrown.
        if ((sqlite3_extended_errcode(db_.handle()) & 0xFF) == SQLITE_CONSTRAINT) return false;
        throw;
    }
}

std::optional<std::int64_t> Statement::insertUnlessTaken() {
    if (!runUnlessTaken()) return std::nullopt;
    return sqlite3_last_insert_rowid(db_.handle());
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

// The length is asked after the text so that it counts the UTF-8 form. A NULL column gives an
// empty string, so only isNull tells NULL from ''.
std::string Statement::text(int column) const {
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// Transaction control goes through the statement cache too: every command opens one.
Transaction::Transaction(Database& db, bool write) : db_(db) { db_.prepare(write ? "BEGIN IMMEDIATE" : "BEGIN").run(); }

Transaction::~Transaction() {
    if (!open_) return;
    // A failed rollback leaves SQLite to roll back when the connection closes.
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

// If COMMIT throws, open_ stays true and the destructor rolls back.
void Transaction::commit() {
    db_.prepare("COMMIT").run();
    open_ = false;
}

}  // namespace oxmgrd::sqlite
