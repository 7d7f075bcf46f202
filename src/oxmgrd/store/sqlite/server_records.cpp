// The registered servers' table (schema version 5).
#include "oxmgrd/store/sqlite/sqlite_store.h"

namespace oxmgrd::sqlite {

namespace {

// Every uint32 value fits in an int64, so widening for the bind never changes a value.
std::int64_t i64(std::uint32_t v) { return static_cast<std::int64_t>(v); }

}  // namespace

// The name decides whether a row is new. On a taken name with keepAdministered, only host, port,
// mode, version, listen and registered_at are overwritten, and the stored description and
// principal stay. Without keepAdministered, description and principal are replaced too. Setting
// name = excluded.name rewrites the same name.
void SqliteStore::putServer(const ServerRecord& r, std::int64_t registeredAt, bool keepAdministered) {
    // On a taken name, the columns to update are one of two fixed texts.
    const char* sql =
        keepAdministered
            ? "INSERT INTO servers (name, description, principal, host, port, mode, version, listen, registered_at)"
              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (name) DO UPDATE SET"
              " host = excluded.host, port = excluded.port, mode = excluded.mode, version = excluded.version,"
              " listen = excluded.listen, registered_at = excluded.registered_at"
            : "INSERT INTO servers (name, description, principal, host, port, mode, version, listen, registered_at)"
              " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (name) DO UPDATE SET"
              " name = excluded.name, description = excluded.description, principal = excluded.principal,"
              " host = excluded.host, port = excluded.port, mode = excluded.mode, version = excluded.version,"
              " listen = excluded.listen, registered_at = excluded.registered_at";
    db_.prepare(sql)
        .bind(1, r.name)
        .bind(2, r.description)
        .bind(3, r.principal)
        .bind(4, r.host)
        .bind(5, i64(r.port))
        .bind(6, i64(r.mode))
        .bind(7, i64(r.version))
        .bind(8, std::int64_t{r.listen})
        .bind(9, registeredAt)
        .run();
}

std::optional<ServerRecord> SqliteStore::findServer(const std::string& name) {
    Statement q = db_.prepare(
        "SELECT name, description, principal, host, port, mode, version, listen FROM servers WHERE name = ?1");
    q.bind(1, name);
    // No row means no server of that name.
    if (!q.step()) return std::nullopt;
    // The fields follow the SELECT order, and the integers are narrowed back to uint32.
    // registered_at is not read.
    return ServerRecord{q.text(0),
                        q.text(1),
                        q.text(2),
                        q.text(3),
                        static_cast<std::uint32_t>(q.integer(4)),
                        static_cast<std::uint32_t>(q.integer(5)),
                        static_cast<std::uint32_t>(q.integer(6)),
                        q.integer(7) != 0};
}

bool SqliteStore::deleteServer(const std::string& name) {
    db_.prepare("DELETE FROM servers WHERE name = ?1").bind(1, name).run();
    // True only when a server of that name existed.
    return db_.changes() > 0;
}

std::vector<std::string> SqliteStore::listServers() {
    Statement q = db_.prepare("SELECT name FROM servers ORDER BY name");
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

}  // namespace oxmgrd::sqlite
