#include "oxmgrd/store/postgresql/pg_schema.h"

#include "oxmgrd/store/postgresql/pg_dialect.h"
#include "oxmgrd/store/schema_history.h"
#include "runtime/svc/statuses.h"

namespace oxmgrd::postgresql {

std::span<const Migration> storeMigrations() { return schemaMigrations(SchemaDialect::Postgresql); }

void useSchema(PgConnection& db, const std::string& schema, bool create) {
    const std::string quoted = quoteIdentifier(schema);
    if (create) {
        // Under the migration lock: two servers creating the same schema at once would otherwise
        // race inside CREATE SCHEMA IF NOT EXISTS, and one would fail on the catalogue's index.
        PgTransaction tx(db, true);
        db.run(kMigrationLock);
        db.exec(("CREATE SCHEMA IF NOT EXISTS " + quoted).c_str());
        tx.commit();
    }
    if (db.run("SELECT 1 FROM pg_namespace WHERE nspname = $1", {schema}).rows() == 0)
        throw StoreError(oxstatus::kStoreFailure, "the database holds no store named " + schema);
    // Also after a reconnect. pg_catalog, not named, is searched first: nothing in the store's
    // schema can stand in for a built-in.
    db.onConnect("SET search_path TO " + quoted);
}

int schemaVersion(PgConnection& db) { return oxmgrd::schemaVersion<PgDialect>(db); }

int migrate(PgConnection& db, std::span<const Migration> migrations) {
    return oxmgrd::migrate<PgDialect>(db, migrations);
}

}  // namespace oxmgrd::postgresql
