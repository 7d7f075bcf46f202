/*
 * Wraps one libpq session for the store. The constructor checks the connection string and password
 * file before connecting, and connect() applies timeout and keepalive defaults and replays
 * registered session statements on every reconnect. Statements are prepared once per session under
 * generated names, cached by their text; PgStatement gathers text parameters and runs them through
 * run() or runUnlessTaken(), and the latter turns a unique violation into an empty result, under a
 * savepoint when a transaction is open. Failures become StoreError, with connection-class errors
 * reported as kStoreConnectionLost. begin, beginSnapshot, commit and rollback keep the
 * transaction_ and writing_ flags that ensureConnected and begin consult before reconnecting.
 */
#include "oxmgrd/store/postgresql/pg_connection.h"

#include "runtime/svc/statuses.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace oxmgrd::postgresql {

namespace {

// The SQLSTATE that PostgreSQL reports for a unique violation.
constexpr const char* kUniqueViolation = "23505";

// Every refusal of the location's settings carries kStoreLocationRefused.
[[noreturn]] void refuse(const std::string& why) { throw StoreError(oxstatus::kStoreLocationRefused, why); }

// Deleter that frees libpq's option array through the unique_ptr.
struct ConninfoOptions {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};

}  // namespace

// Only these two URI prefixes count; a keyword=value string is not recognised as a PostgreSQL
// location.
bool isPostgresLocation(std::string_view text) {
    return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

// Parses the string without connecting. An empty password value is accepted; a non-empty one is
// refused.
void checkConnectionString(const std::string& conninfo) {
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, ConninfoOptions> options(PQconninfoParse(conninfo.c_str(), &error));
    if (!options) {
        // libpq's message may quote the string, password and all: it is not passed on.
        PQfreemem(error);
        refuse("the store's connection string cannot be read");
    }
    // The option array ends at the element whose keyword is null.
    for (PQconninfoOption* o = options.get(); o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val)
            refuse("the store's connection string carries a password: give it in a password file instead");
}

std::string readPasswordFile(const std::string& path) {
    // O_NOFOLLOW makes open fail when the last path component is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) refuse("the store's password file " + path + " cannot be opened (errno " + std::to_string(errno) + ")");
    struct stat st {};
    std::string text;
    // The file must be regular, owned by the effective user, and have no group or other bits. For
    // example, mode 0640 gives 0640 & 077 = 040, so it is refused.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0) {
        char buf[512];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 4096) text.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
    } else {
        ::close(fd);
        refuse("the store's password file " + path + " must be a file of this user with mode 0600");
    }
    // Only the first line is kept. With no CR or LF, find returns npos, min yields size(), and
    // nothing is erased.
    text.erase(std::min(text.find_first_of("\r\n"), text.size()));
    if (text.empty()) refuse("the store's password file " + path + " is empty");
    return text;
}

std::string quoteIdentifier(std::string_view name) {
    // Accepts 1 to 63 bytes of lowercase ASCII letters, digits and underscores that do not start
    // with a digit, so the quoted text never holds a quote character. For example, ox_store
    // becomes "ox_store".
    if (name.empty() || name.size() > 63 || (name[0] >= '0' && name[0] <= '9') ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string_view::npos)
        throw StoreError(oxstatus::kStoreFailure, "not a name this server makes");
    return "\"" + std::string(name) + "\"";
}

std::string PgResult::text(int row, int column) const {
    // The length comes from PQgetlength, so the copy does not stop at an embedded NUL.
    const char* v = PQgetvalue(result_.get(), row, column);
    return std::string(v, static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::int64_t PgResult::integer(int row, int column) const {
    const char* v = PQgetvalue(result_.get(), row, column);
    const char* end = v + PQgetlength(result_.get(), row, column);
    std::int64_t out = 0;
    // A value starting with 't' or 'f' is read as a boolean, 1 or 0, before any number parse.
    if (*v == 't' || *v == 'f') return *v == 't';  // a boolean column
    // A failed parse throws, but trailing text after leading digits is not checked.
    if (std::from_chars(v, end, out).ec != std::errc()) throw StoreError(oxstatus::kStoreFailure, "the store returned a non-number");
    return out;
}

std::uint64_t PgResult::changed() const {
    // For a command without a row count, PQcmdTuples gives an empty string; the parse then fails
    // and the result stays 0.
    const char* n = PQcmdTuples(result_.get());
    std::uint64_t out = 0;
    std::from_chars(n, n + std::strlen(n), out);
    return out;
}

// A refused connection string or password file throws before any connection is attempted.
PgConnection::PgConnection(PgLocation location) : location_(std::move(location)) {
    checkConnectionString(location_.conninfo);
    if (!location_.passwordFile.empty()) password_ = readPasswordFile(location_.passwordFile);
    connect();
}

PgConnection::~PgConnection() { PQfinish(conn_); }

void PgConnection::connect() {
    // The prepared-name cache is cleared because prepared statements belong to the old session.
    PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
    // Defaults first: what the connection string says overrides them; the password last. Over
    // TCP, a database that went silent (a partition, a host that died) is noticed within about
    // half a minute, by keepalives while a command waits for its answer and by the user timeout
    // while what it sent goes unacknowledged, instead of when the kernel gives up (minutes).
    std::vector<const char*> keys = {"connect_timeout",  "keepalives_idle", "keepalives_interval", "keepalives_count",
                                     "tcp_user_timeout", "application_name", "dbname"};
    // With the trailing 1 (expand_dbname) in PQconnectdbParams, libpq reads the dbname value as a
    // whole connection string.
    std::vector<const char*> values = {"10", "10", "5", "3", "30000", "oxmgrd", location_.conninfo.c_str()};
    if (!password_.empty()) {
        keys.push_back("password");
        values.push_back(password_.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the connection that owns it.
        const std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreError(oxstatus::kStoreConnectionLost, "the store's database cannot be reached: " + why);
    }
    // Server notices are discarded.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // A commit is acknowledged once it is on the server's disk, whatever the server's default.
    exec("SET synchronous_commit TO on");
    exec("SET client_encoding TO 'UTF8'");
    // Statements registered through onConnect are replayed in the order they were added.
    for (const std::string& sql : sessionSql_) exec(sql.c_str());
}

// The statement is recorded only after it ran without throwing, and from then on it is replayed on
// each reconnect.
void PgConnection::onConnect(std::string sql) {
    exec(sql.c_str());
    sessionSql_.push_back(std::move(sql));
}

void PgConnection::ensureConnected() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return;
    // A reconnect inside a transaction would silently drop the work already done in it, so this
    // throws instead.
    if (transaction_) throw StoreError(oxstatus::kStoreConnectionLost, "the connection to the store was lost");
    connect();
}

void PgConnection::fail(PGresult* result) {
    // Connection state is read before PQclear and before the throw.
    const bool lost = !conn_ || PQstatus(conn_) != CONNECTION_OK;
    std::string why = result ? PQresultErrorMessage(result) : (conn_ ? PQerrorMessage(conn_) : "");
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // Class 08: connection exceptions; 57P01..57P03: the server is shutting down or starting.
    const bool unreachable = lost || (state && (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P", 3) == 0));
    PQclear(result);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    throw StoreError(unreachable ? oxstatus::kStoreConnectionLost : oxstatus::kStoreFailure, "the store failed: " + why);
}

PgResult PgConnection::check(PGresult* result) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // A null result counts as a fatal error; fail() frees the result and throws.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result);
    PgResult out(result);
    const char* command = PQcmdStatus(result);
    // Only INSERT, UPDATE and DELETE update lastChanges_. After a SELECT, the count from the last
    // write remains.
    if (std::strncmp(command, "INSERT", 6) == 0 || std::strncmp(command, "UPDATE", 6) == 0 ||
        std::strncmp(command, "DELETE", 6) == 0) {
        lastChanges_ = out.changed();
        totalChanges_ += lastChanges_;
    }
    return out;
}

void PgConnection::exec(const char* sql) {
    ensureConnected();
    check(PQexec(conn_, sql));
}

const std::string& PgConnection::statementName(const char* sql) {
    auto it = prepared_.find(std::string_view(sql));
    if (it != prepared_.end()) return it->second;
    // Names are s1, s2, ... by cache size. The cache is cleared on reconnect, so numbering
    // restarts with each session.
    const std::string name = "s" + std::to_string(prepared_.size() + 1);
    // Prepared with no parameter types, so the server infers them. When prepare fails, check
    // throws and nothing is cached.
    check(PQprepare(conn_, name.c_str(), sql, 0, nullptr));
    return prepared_.emplace(sql, name).first->second;
}

PgResult PgConnection::run(const char* sql, const std::vector<PgParam>& params) {
    ensureConnected();
    const std::string& name = statementName(sql);
    std::vector<const char*> values;
    values.reserve(params.size());
    // An unset parameter becomes a null pointer, which libpq sends as SQL NULL.
    for (const PgParam& p : params) values.push_back(p ? p->c_str() : nullptr);
    return check(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0));
}

PgStatement& PgStatement::bind(int index, std::string_view text) {
    // Indices are 1-based. Binding index 3 first grows the vector to 3, leaving slots 1 and 2 as
    // nullopt (NULL) until they are bound.
    if (params_.size() < static_cast<std::size_t>(index)) params_.resize(static_cast<std::size_t>(index));
    params_[static_cast<std::size_t>(index - 1)] = std::string(text);
    return *this;
}

// Integers travel as decimal text, as every parameter does.
PgStatement& PgStatement::bind(int index, std::int64_t value) { return bind(index, std::to_string(value)); }

PgStatement& PgStatement::bindNull(int index) {
    if (params_.size() < static_cast<std::size_t>(index)) params_.resize(static_cast<std::size_t>(index));
    params_[static_cast<std::size_t>(index - 1)] = std::nullopt;
    return *this;
}

bool PgStatement::step() {
    // The statement runs on the first step() only, and each later call moves one row; false means
    // past the last row.
    if (!result_) result_.emplace(db_.run(sql_.c_str(), params_));
    return ++row_ < result_->rows();
}

void PgStatement::run() {
    // Any earlier result is dropped, so the same statement can run again with new bindings.
    reset();
    result_.emplace(db_.run(sql_.c_str(), params_));
}

bool PgStatement::runUnlessTaken() {
    reset();
    std::optional<PgResult> r = db_.runUnlessTaken(sql_.c_str(), params_);
    if (!r) return false;
    result_.emplace(std::move(*r));
    return true;
}

std::optional<PgResult> PgConnection::runUnlessTaken(const char* sql, const std::vector<PgParam>& params) {
    ensureConnected();
    const bool nested = inTransaction();
    // In PostgreSQL a failed statement aborts the whole open transaction, so a savepoint lets only
    // this insert be undone.
    if (nested) exec("SAVEPOINT unless_taken");
    const std::string& name = statementName(sql);
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const PgParam& p : params) values.push_back(p ? p->c_str() : nullptr);
    PGresult* result =
        PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        PgResult out = check(result);
        if (nested) exec("RELEASE unless_taken");
        return out;
    }
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // Any error other than a unique violation throws through fail().
    if (!state || std::strcmp(state, kUniqueViolation) != 0) fail(result);
    PQclear(result);
    // Undoes the failed insert and leaves the surrounding transaction usable.
    if (nested) exec("ROLLBACK TO unless_taken; RELEASE unless_taken");
    return std::nullopt;
}

void PgConnection::begin(bool write) {
    const char* sql =
        write ? "BEGIN ISOLATION LEVEL READ COMMITTED, READ WRITE" : "BEGIN ISOLATION LEVEL READ COMMITTED";
    try {
        exec(sql);
    } catch (const StoreError& e) {
        // A connection that broke while it waited between transactions (the database restarted,
        // or ended idle sessions) shows it at the first statement: nothing ran on it, so it is
        // made again once. A database still away fails the same way on the new connection.
        if (e.status() != oxstatus::kStoreConnectionLost || transaction_) throw;
        exec(sql);
    }
    // The flags are set only after BEGIN has succeeded.
    transaction_ = true;
    writing_ = write;
}

void PgConnection::beginSnapshot() {
    // REPEATABLE READ gives every statement in the transaction the same snapshot.
    exec("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    transaction_ = true;
    writing_ = false;
}

void PgConnection::commit() {
    // Whatever the outcome, the transaction has ended; a commit whose answer was lost may or may
    // not have been applied, and the caller is told so by kStoreConnectionLost.
    struct End {
        // The destructor clears transaction_ even when check() or the ROLLBACK test throws.
        bool& open;
        ~End() { open = false; }
    } end{transaction_};
    ensureConnected();
    PgResult r = check(PQexec(conn_, "COMMIT"));
    // A transaction that had failed ends in a rollback that COMMIT reports as such.
    if (std::strcmp(PQcmdStatus(r.raw()), "ROLLBACK") == 0)
        throw StoreError(oxstatus::kStoreFailure, "the store's transaction had failed and was rolled back");
}

void PgConnection::rollback() noexcept {
    transaction_ = false;
    // ROLLBACK is sent only on a live connection, and its result and any error are discarded so
    // that nothing is thrown.
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
}

bool PgConnection::inTransaction() const {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return false;
    const PGTransactionStatusType t = PQtransactionStatus(conn_);
    // Reads the server-side state rather than transaction_; a transaction in error still counts as
    // open.
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

}  // namespace oxmgrd::postgresql
