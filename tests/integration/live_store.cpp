// The store side of LiveServer for the integration suite: on PostgreSQL, one private cluster for
// the whole program and a fresh database per server; and the management store reached directly,
// as another process would, on either backend.
#include "live_server.h"

#include "support/pg_cluster.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace oxmgrd_it {

namespace {

// The cluster of this test program, made on first use and stopped at exit; null with why when
// there is none.
oxtest::PgCluster* cluster(std::string& why) {
    // Keeps the exception text from the single construction attempt. It is never cleared, so every
    // later call reports the same reason.
    static std::string failure;
    // As a function-local static, the cluster is built at most once, on the first call. If the
    // constructor throws, this stays null for the rest of the program and is never retried. Its
    // destructor runs at program exit.
    static std::unique_ptr<oxtest::PgCluster> one = [] {
        try {
            return std::make_unique<oxtest::PgCluster>();
        } catch (const std::exception& e) {
            failure = e.what();
            return std::unique_ptr<oxtest::PgCluster>();
        }
    }();
    // Overwritten on every call; it is empty whenever a cluster exists.
    why = failure;
    return one.get();
}

// Runs sql as the cluster's owner in database (postgres: the cluster's own); empty or the error.
// With number, the query's one value is read into it.
std::string runAsOwner(oxtest::PgCluster& pg, const std::string& sql, const std::string& database = "postgres",
                       long long* number = nullptr) {
    // The owner's password is the first line of the cluster's password file. If the file cannot be
    // read, the password is empty and the connection step reports the failure.
    std::ifstream in(pg.passwordFile());
    std::string password;
    std::getline(in, password);
    const std::string conninfo = pg.conninfo(database);
    // expand_dbname is 1, so libpq parses the dbname value as a whole connection string, and the
    // password is supplied beside it.
    const char* keys[] = {"dbname", "password", nullptr};
    const char* values[] = {conninfo.c_str(), password.c_str(), nullptr};
    // libpq returns a connection object even when connecting fails, so PQfinish below runs on both
    // branches.
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        // PQexec runs every statement in sql and returns the result of the last one. That lets
        // callers put a SET in front of their query and still read the query's value.
        PGresult* r = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            error = PQresultErrorMessage(r);
        else if (number && (PQntuples(r) != 1 || PQgetisnull(r, 0, 0)))
            error = "not one value";
        else if (number)
            *number = std::atoll(PQgetvalue(r, 0, 0));
        PQclear(r);
    }
    PQfinish(conn);
    return error;
}

// Creates a fresh database on the shared cluster. On success it sets name and appends the store
// flags to initArgs; on failure both are left as they were.
bool makeDatabase(std::string& name, std::vector<std::string>& initArgs, std::string& error) {
    std::string why;
    oxtest::PgCluster* pg = cluster(why);
    if (!pg) {
        error = "no PostgreSQL cluster: " + why;
        return false;
    }
    pg->start();  // a test may have stopped it
    // Counts databases made by this process. Together with the pid it keeps names apart, e.g. pid
    // 4321's second call makes oxmgrd_it_4321_2.
    static int made = 0;
    const std::string fresh = "oxmgrd_it_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
    if (std::string failure = runAsOwner(*pg, "CREATE DATABASE " + fresh); !failure.empty()) {
        error = "CREATE DATABASE failed: " + failure;
        return false;
    }
    name = fresh;
    initArgs.insert(initArgs.end(), {"--store", pg->conninfo(fresh), "--store-password-file", pg->passwordFile()});
    return true;
}

// IF EXISTS makes a repeated drop harmless, and FORCE ends connections still open to the database.
// Errors are ignored, and nothing happens when there is no cluster.
void dropDatabase(const std::string& name) {
    std::string why;
    if (oxtest::PgCluster* pg = cluster(why)) runAsOwner(*pg, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

bool stopDatabaseServer(std::string& error) {
    oxtest::PgCluster* pg = cluster(error);
    if (!pg) return false;
    pg->stop();
    return true;
}

// start() may throw; the exception is turned into false plus its message.
bool startDatabaseServer(std::string& error) {
    oxtest::PgCluster* pg = cluster(error);
    if (!pg) return false;
    try {
        pg->start();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

constexpr StoreHooks kHooks{makeDatabase, dropDatabase, stopDatabaseServer, startDatabaseServer};
// The comma expression stores the hooks pointer during static initialization of this file and
// yields true, giving the assignment a variable to live in.
[[maybe_unused]] const bool registered = (storeHooks() = &kHooks, true);

}  // namespace

// A non-empty database_ means the PostgreSQL backend. Otherwise sql runs against store.db in the
// data directory. Returns empty on success, or the error text.
std::string LiveServer::storeSql(const std::string& sql) const {
    if (!database_.empty()) {
        std::string why;
        oxtest::PgCluster* pg = cluster(why);
        // search_path is set in the same PQexec so that unqualified names resolve in the
        // management schema.
        return pg ? runAsOwner(*pg, "SET search_path TO management; " + sql, database_) : why;
    }
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open((dataDir_ + "/store.db").c_str(), &db) == SQLITE_OK) {
        // The running server may hold a lock, so this waits up to 10 s instead of failing with
        // SQLITE_BUSY at once.
        sqlite3_busy_timeout(db, 10000);
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            error = message ? message : "failed";
        sqlite3_free(message);
    } else {
        error = "store.db does not open";
    }
    // Runs even when open failed, because sqlite3_open can hand back a handle that still needs
    // closing.
    sqlite3_close(db);
    return error;
}

std::vector<std::string> LiveServer::storeFiles() const {
    std::vector<std::string> files;
    std::string why;
    // With SQLite the cluster is never touched. If PostgreSQL was chosen but no cluster exists,
    // the walk falls back to dataDir_ with the SQLite name filter.
    oxtest::PgCluster* pg = database_.empty() ? nullptr : cluster(why);
    const std::string root = pg ? pg->directory() + "/data" : dataDir_;
    std::error_code ec;
    // The error_code overloads end the walk quietly at the first error instead of throwing, and
    // return what was gathered so far.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // On PostgreSQL every regular file counts. Otherwise only store files count: store.db-shm
        // passes through starts_with, and other.db-wal through ends_with.
        if (it->is_regular_file(ec) && (pg || name.starts_with("store.db") || name.ends_with(".db") ||
                                        name.ends_with(".db-wal")))
            files.push_back(it->path().string());
    }
    return files;
}

long long LiveServer::storeNumber(const std::string& query) const {
    long long n = -1;
    if (!database_.empty()) {
        std::string why;
        oxtest::PgCluster* pg = cluster(why);
        // -1 when there is no cluster, the query fails, or it does not yield exactly one non-null
        // value.
        if (!pg || !runAsOwner(*pg, "SET search_path TO management; " + query, database_, &n).empty()) return -1;
        return n;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open((dataDir_ + "/store.db").c_str(), &db) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* q = nullptr;
        // Only the first row's first column is read. No rows leaves -1; a NULL column reads as 0.
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            n = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return n;
}

}  // namespace oxmgrd_it
