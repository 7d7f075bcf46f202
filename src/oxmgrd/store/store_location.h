// Where a store is, as the one string Store::open takes: a file path (SQLite), or a schema of a
// PostgreSQL database (postgresStore below). The configuration's `store` setting chooses between
// them; the data directory turns it into locations (data_dir.h).
#pragma once

#include <string>

namespace oxmgrd {

// Whether setting names a PostgreSQL database: a postgresql:// or postgres:// URI, or a libpq
// keyword string ("host=... dbname=...").
bool namesPostgres(const std::string& setting);
// Whether setting may be the `store` setting: it names PostgreSQL, parses, and holds no password.
bool isUsableStoreSetting(const std::string& setting);

// The store that is schema (a name of [a-z0-9_]) in the database conninfo reaches, with the
// password in passwordFile (empty: libpq's own password file).
std::string postgresStore(const std::string& conninfo, const std::string& passwordFile, const std::string& schema);
bool isPostgresStore(const std::string& location);
struct PostgresStoreParts {
    std::string conninfo, passwordFile, schema;
};
// Throws StoreError when location is not a PostgreSQL store's.
PostgresStoreParts postgresStoreParts(const std::string& location);
// The PostgreSQL store beside location (same database and password) named schema.
std::string storeBeside(const std::string& location, const std::string& schema);
// The location as an operator reads it in a message: the file, or the schema and database.
std::string describeStore(const std::string& location);

// Whether there is a store at location (a file, whatever it holds; a schema of that name). Throws
// StoreError when the database cannot be asked.
bool storeExists(const std::string& location);

// SQLite's files beside a store file.
inline constexpr const char* kSqliteCompanions[] = {"-wal", "-shm", "-journal"};

// Removes the store at location: a SQLite file with its companions (false when one exists and
// cannot be removed), or a PostgreSQL store's schema and everything in it (throws StoreError).
bool removeStore(const std::string& location);

// Removes a PostgreSQL store (its schema and everything in it), or renames it to the schema of
// to. Throws StoreError.
void dropPostgresStore(const std::string& location);
void movePostgresStore(const std::string& location, const std::string& to);

}  // namespace oxmgrd
