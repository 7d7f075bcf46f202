/*
 * Encodes a PostgreSQL store's location as one string (a mark, then the schema, the password file
 * and the connection string, joined by newlines) and splits it back. Acts on a store given by its
 * location: whether it exists, how to name it, removing it, and dropping or renaming a PostgreSQL
 * schema. A location without the mark is a SQLite file path.
 */
#include "oxmgrd/store/store_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "oxmgrd/store/postgresql/pg_connection.h"
#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"

namespace oxmgrd {

namespace {

// Fields a configuration value cannot hold (it is one line), so the string splits back whole.
constexpr char kMark[] = "postgresql-store\n";
constexpr char kSep = '\n';

}  // namespace

PostgresStoreParts postgresStoreParts(const std::string& location) {
    if (!isPostgresStore(location)) throw StoreError(oxstatus::kStoreFailure, "not a PostgreSQL store");
    // For schema d1, no password file and conninfo host=x, the rest is "d1\n\nhost=x": b ends d1,
    // c follows at once, so passwordFile is empty and conninfo is host=x.
    const std::size_t a = sizeof kMark - 1;
    const std::size_t b = location.find(kSep, a);
    const std::size_t c = b == std::string::npos ? b : location.find(kSep, b + 1);
    // A missing first separator makes c npos too, so this one check catches both.
    if (c == std::string::npos) throw StoreError(oxstatus::kStoreFailure, "not a PostgreSQL store");
    // The connection string is everything after the second separator.
    return {location.substr(c + 1), location.substr(b + 1, c - b - 1), location.substr(a, b - a)};
}

bool namesPostgres(const std::string& setting) {
    // A setting holding '=' counts as a key=value connection string even when it is not a
    // recognised PostgreSQL location.
    return postgresql::isPostgresLocation(setting) || setting.find('=') != std::string::npos;
}

bool isUsableStoreSetting(const std::string& setting) {
    if (!namesPostgres(setting)) return false;
    try {
        postgresql::checkConnectionString(setting);
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

std::string postgresStore(const std::string& conninfo, const std::string& passwordFile, const std::string& schema) {
    return kMark + schema + kSep + passwordFile + kSep + conninfo;
}

bool isPostgresStore(const std::string& location) { return location.starts_with(kMark); }

std::string storeBeside(const std::string& location, const std::string& schema) {
    const PostgresStoreParts p = postgresStoreParts(location);
    return postgresStore(p.conninfo, p.passwordFile, schema);
}

std::string describeStore(const std::string& location) {
    if (!isPostgresStore(location)) return location;
    const PostgresStoreParts p = postgresStoreParts(location);
    return "schema " + p.schema + " of PostgreSQL database " + p.conninfo;
}

bool storeExists(const std::string& location) {
    if (!isPostgresStore(location)) {
        struct stat st {};
        // lstat counts a symbolic link as present even when it points nowhere.
        return ::lstat(location.c_str(), &st) == 0;
    }
    const PostgresStoreParts p = postgresStoreParts(location);
    postgresql::PgConnection db({p.conninfo, p.passwordFile});
    // The store exists when its schema does, whether or not the schema holds tables.
    return db.run("SELECT 1 FROM pg_namespace WHERE nspname = $1", {p.schema}).rows() > 0;
}

bool removeStore(const std::string& location) {
    if (isPostgresStore(location)) {
        dropPostgresStore(location);
        return true;
    }
    // A file that is already gone counts as removed.
    bool ok = ::unlink(location.c_str()) == 0 || errno == ENOENT;
    for (const char* suffix : kSqliteCompanions)
        ok = (::unlink((location + suffix).c_str()) == 0 || errno == ENOENT) && ok;
    return ok;
}

void dropPostgresStore(const std::string& location) {
    const PostgresStoreParts p = postgresStoreParts(location);
    postgresql::PgConnection db({p.conninfo, p.passwordFile});
    // CASCADE drops everything in the schema; IF EXISTS makes a missing schema no error.
    db.exec(("DROP SCHEMA IF EXISTS " + postgresql::quoteIdentifier(p.schema) + " CASCADE").c_str());
}

void movePostgresStore(const std::string& location, const std::string& to) {
    const PostgresStoreParts from = postgresStoreParts(location);
    const PostgresStoreParts target = postgresStoreParts(to);
    postgresql::PgConnection db({from.conninfo, from.passwordFile});
    // Runs on the source's connection and takes only the schema name from to.
    db.exec(("ALTER SCHEMA " + postgresql::quoteIdentifier(from.schema) + " RENAME TO " +
             postgresql::quoteIdentifier(target.schema))
                .c_str());
}

}  // namespace oxmgrd
