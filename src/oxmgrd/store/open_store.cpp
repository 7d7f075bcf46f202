// Which backend a store location names (store_location.h).
#include "oxmgrd/store/postgresql/pg_schema.h"
#include "oxmgrd/store/postgresql/pg_store.h"
#include "oxmgrd/store/sqlite/sqlite_store.h"
#include "oxmgrd/store/store.h"
#include "oxmgrd/store/store_location.h"

namespace oxmgrd {

// A location that isPostgresStore recognises opens PgStore with the location's connection string,
// password file and schema; any other location is opened as a SQLite store.
std::unique_ptr<Store> Store::open(const std::string& location, Mode mode) {
    if (isPostgresStore(location)) {
        const PostgresStoreParts p = postgresStoreParts(location);
        return postgresql::PgStore::open({p.conninfo, p.passwordFile}, p.schema, mode);
    }
    return sqlite::SqliteStore::open(location, mode);
}

StoreHealth inspectStore(const std::string& location) {
    if (!isPostgresStore(location)) return sqlite::inspect(location);
    // The database checks its own pages; what is left to see is the schema's version.
    const PostgresStoreParts p = postgresStoreParts(location);
    postgresql::PgConnection db({p.conninfo, p.passwordFile});
    postgresql::useSchema(db, p.schema, false);
    StoreHealth health;
    health.version = postgresql::schemaVersion(db);
    // latest is the version of the last listed migration, read with back(), so the list must not
    // be empty.
    health.latest = postgresql::storeMigrations().back().version;
    return health;
}

// The location is parsed as a PostgreSQL one without a check. The result is every domain's
// store_file, sorted.
std::vector<std::string> listedDomainStores(const std::string& location) {
    std::vector<std::string> out;
    const PostgresStoreParts p = postgresStoreParts(location);
    postgresql::PgConnection db({p.conninfo, p.passwordFile});
    postgresql::useSchema(db, p.schema, false);
    postgresql::PgResult r = db.run("SELECT store_file FROM domains ORDER BY store_file");
    for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
    return out;
}

}  // namespace oxmgrd
