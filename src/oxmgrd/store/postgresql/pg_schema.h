// The store's schema on PostgreSQL. Each domain's store is one schema of the database (its tables,
// functions and triggers); its migrations come from the store's one history (schema_history.h)
// and are applied by the shared runner (migrations.h) under an advisory lock, so that several
// servers starting at once migrate once; a schema whose recorded version is newer than this
// server knows is refused (kStoreTooNew).
//
// Names compare as in the SQLite store: without regard to ASCII case (ox_fold, a fold of A-Z
// alone, whatever the database's locale), through unique indexes on the folded name.
#pragma once

#include "oxmgrd/store/migrations.h"
#include "oxmgrd/store/postgresql/pg_connection.h"

#include <span>
#include <string>

namespace oxmgrd::postgresql {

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
