// The store's schema on PostgreSQL and its numbered migrations, all in one place (pg_schema.cpp).
// Each domain's store is one schema of the database (its tables, functions and triggers); the
// missing migrations are applied in order in one transaction under an advisory lock, so that
// several servers starting at once migrate once, and a schema whose recorded version is newer
// than this server knows is refused (kStoreTooNew).
//
// Names compare as in the SQLite store: without regard to ASCII case (ox_fold, a fold of A-Z
// alone, whatever the database's locale), through unique indexes on the folded name.
#pragma once

#include "oxmgrd/store/postgresql/pg_connection.h"

#include <span>
#include <string>

namespace oxmgrd::postgresql {

struct Migration {
    int version;              // 1, 2, 3, ... without gaps
    const char* description;  // recorded beside the version
    const char* sql;          // fixed text, one or more statements
};

// The migrations of this server's store, oldest first.
std::span<const Migration> storeMigrations();

// Makes schema the connection's only schema (search_path), creating it when create is set; the
// name must pass quoteIdentifier. Throws StoreError (kStoreFailure when it is missing).
void useSchema(PgConnection& db, const std::string& schema, bool create);

// The highest version recorded in the connection's schema, 0 for none.
int schemaVersion(PgConnection& db);

// Applies the migrations the schema lacks; the resulting version. Throws StoreError.
int migrate(PgConnection& db, std::span<const Migration> migrations = storeMigrations());

}  // namespace oxmgrd::postgresql
