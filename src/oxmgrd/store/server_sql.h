// The registered servers' table (schema version 5), over the backend's dialect D (sql_dialect.h).
#pragma once

#include "oxmgrd/store/records.h"
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sql_dialect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oxmgrd::sql {

// Writes the row for r.name, updating the one already there when that name is taken in any ASCII
// case. With keepAdministered, the stored name, description and principal stay and only the
// reported columns change; without it every column is overwritten. Example: with "Web1" stored,
// putting "web1" keeps "Web1" when keepAdministered is true and renames the row to "web1" when
// false.
template <class D>
void putServer(typename D::Db& db, const ServerRecord& r, std::int64_t registeredAt, bool keepAdministered) {
    // On a taken name, the columns to update are one of two fixed texts.
    static constexpr auto kInsert =
        "INSERT INTO servers (name, description, principal, host, port, mode, version, listen, registered_at)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT (" +
        folded<D>("name") + ") DO UPDATE SET";
    static constexpr auto kKeep =
        kInsert +
        " host = excluded.host, port = excluded.port, mode = excluded.mode, version = excluded.version,"
        " listen = excluded.listen, registered_at = excluded.registered_at";
    static constexpr auto kReplace =
        kInsert +
        " name = excluded.name, description = excluded.description, principal = excluded.principal,"
        " host = excluded.host, port = excluded.port, mode = excluded.mode, version = excluded.version,"
        " listen = excluded.listen, registered_at = excluded.registered_at";
    // The bound positions follow kInsert's column list, and listen goes in as 0 or 1.
    db.prepare(keepAdministered ? kKeep.c_str() : kReplace.c_str())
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

// Only the first matching row is read. Port, mode and version come back through a cast to 32 bits,
// and any nonzero listen reads as true.
template <class D>
std::optional<ServerRecord> findServer(typename D::Db& db, const std::string& name) {
    static constexpr auto kSql =
        "SELECT name, description, principal, host, port, mode, version, listen FROM servers WHERE " +
        nameIs<D>("name", "$1");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return ServerRecord{q.text(0), q.text(1), q.text(2),     q.text(3),
                        u32(q, 4), u32(q, 5), u32(q, 6), q.integer(7) != 0};
}

// Accounts that configuration made for servers: registered under the account's own login id
// (an administrator's restore may name another principal, which gains nothing by it).
template <class D>
bool isServerAccount(typename D::Db& db, const std::string& loginId) {
    // Server "web1" with principal "WEB1" makes "web1" a server account. Server "web2" with
    // principal "web1" does not, because the principal must also be the server's own name.
    static constexpr auto kSql = "SELECT 1 FROM servers WHERE " + nameIs<D>("principal", "$1") + " AND " +
                                 nameIs<D>("principal", "name") + " LIMIT 1";
    auto q = db.prepare(kSql.c_str());
    q.bind(1, loginId);
    // An empty id is refused before the query is stepped, so it never matches.
    return !loginId.empty() && q.step();
}

template <class D>
std::vector<PolicyRows::Named> serverAccounts(typename D::Db& db) {
    // Only principals flagged as users count. The result has one entry per matching join row,
    // ordered by principal id.
    static constexpr auto kSql = "SELECT p.id, p.login_id FROM servers s JOIN principals p ON " +
                                 nameIs<D>("p.login_id", "s.principal") + " WHERE p.is_user = 1 AND " +
                                 nameIs<D>("s.principal", "s.name") + " ORDER BY p.id";
    auto q = db.prepare(kSql.c_str());
    std::vector<PolicyRows::Named> out;
    while (q.step()) out.push_back({q.integer(0), q.text(1)});
    return out;
}

template <class D>
bool deleteServer(typename D::Db& db, const std::string& name) {
    static constexpr auto kSql = "DELETE FROM servers WHERE " + nameIs<D>("name", "$1");
    db.prepare(kSql.c_str()).bind(1, name).run();
    // changes() counts what the delete just did, so nothing may run on db between the two calls.
    // The result is false when no server had that name.
    return db.changes() > 0;
}

template <class D>
std::vector<std::string> listServers(typename D::Db& db) {
    static constexpr auto kSql = "SELECT name FROM servers ORDER BY " + sorted<D>("name");
    auto q = db.prepare(kSql.c_str());
    return column(q);
}

}  // namespace oxmgrd::sql
