// The store's schema and its migrations. The missing migrations are applied in order, all in one
// transaction, and each is recorded in schema_migrations; a store whose recorded version is newer
// than this server knows is refused rather than used.
#pragma once

#include "oxmgrd/store/sqlite/sqlite_db.h"

#include <span>

namespace oxmgrd::sqlite {

struct Migration {
    int version;              // 1, 2, 3, ... without gaps
    const char* description;  // recorded beside the version
    const char* sql;          // fixed text, one or more statements
};

// The migrations of this server's store, oldest first.
std::span<const Migration> storeMigrations();

// The highest version recorded, 0 for a store without migrations.
int schemaVersion(Database& db);

// Applies the migrations the store lacks; returns the resulting version. Throws StoreError
// (kStoreTooNew when the store is newer than migrations, kStoreFailure otherwise).
int migrate(Database& db, std::span<const Migration> migrations);

}  // namespace oxmgrd::sqlite
