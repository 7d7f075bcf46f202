// The SQLite store's schema: its migrations from the store's one history (schema_history.h), run
// by the shared runner (migrations.h).
#pragma once

#include "oxmgrd/store/migrations.h"
#include "oxmgrd/store/sqlite/sqlite_db.h"

#include <span>

namespace oxmgrd::sqlite {

// The migrations of this server's store, oldest first.
std::span<const Migration> storeMigrations();

// The highest version recorded, 0 for a store without migrations.
int schemaVersion(Database& db);

// Applies the migrations the store lacks; returns the resulting version. Throws StoreError
// (kStoreTooNew when the store is newer than migrations, kStoreFailure otherwise).
int migrate(Database& db, std::span<const Migration> migrations);

}  // namespace oxmgrd::sqlite
