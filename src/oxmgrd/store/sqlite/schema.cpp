/*
 * Binds the store's shared schema history and migration runner to the SQLite dialect; each
 * function here only forwards to them.
 */
#include "oxmgrd/store/sqlite/schema.h"

#include "oxmgrd/store/schema_history.h"
#include "oxmgrd/store/sqlite/sqlite_dialect.h"

namespace oxmgrd::sqlite {

std::span<const Migration> storeMigrations() { return schemaMigrations(SchemaDialect::Sqlite); }

int schemaVersion(Database& db) { return oxmgrd::schemaVersion<SqliteDialect>(db); }

int migrate(Database& db, std::span<const Migration> migrations) {
    return oxmgrd::migrate<SqliteDialect>(db, migrations);
}

}  // namespace oxmgrd::sqlite
