/*
 * Keeps the store's servers table. Rows are keyed by name and written by one upsert whose ON
 * CONFLICT clause decides which columns a later write for a taken name replaces. Rows are read
 * back by name or listed in name order. Two helpers derive a server's own name from its host name
 * and pack a dotted version into one number.
 */
#include "oxmgrd/server_registry.h"

#include "oxmgrd/directory_names.h"

#include <algorithm>
#include <string>

namespace oxmgrd {

namespace {

// Widens without a sign change, so values at or above 2^31 are stored as positive integers.
std::int64_t i64(std::uint32_t v) { return static_cast<std::int64_t>(v); }

// Inserts the record, or on a taken name updates the columns onConflict lists (fixed text).
void upsert(Store& store, const ServerRecord& r, std::int64_t registeredAt, const char* onConflict) {
    // All record values are bound as ?1 to ?9; only the update clause is spliced into the
    // statement text.
    const std::string sql =
        std::string("INSERT INTO servers (name, description, principal, host, port, mode, version, listen,"
                    " registered_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT (name) DO UPDATE SET ") +
        onConflict;
    store.db()
        .prepare(sql.c_str())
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

}  // namespace

void restoreServer(Store& store, const ServerRecord& r, std::int64_t registeredAt) {
    // Every column is replaced, description and principal included, so a restored row matches the
    // record exactly.
    upsert(store, r, registeredAt,
           "name = excluded.name, description = excluded.description, principal = excluded.principal,"
           " host = excluded.host, port = excluded.port, mode = excluded.mode, version = excluded.version,"
           " listen = excluded.listen, registered_at = excluded.registered_at");
}

// A restart keeps what an administrator set (description, principal) and refreshes the rest.
void registerSelf(Store& store, const ServerRecord& r, std::int64_t registeredAt) {
    upsert(store, r, registeredAt,
           "host = excluded.host, port = excluded.port, mode = excluded.mode, version = excluded.version,"
           " listen = excluded.listen, registered_at = excluded.registered_at");
}

std::optional<ServerRecord> findServer(Store& store, const std::string& name) {
    Statement q = store.db().prepare(
        "SELECT name, description, principal, host, port, mode, version, listen FROM servers WHERE name = ?1");
    q.bind(1, name);
    // No row for the name gives nullopt.
    if (!q.step()) return std::nullopt;
    // Fields follow the SELECT's column order; listen is stored as an integer and read back as
    // nonzero.
    return ServerRecord{q.text(0),
                        q.text(1),
                        q.text(2),
                        q.text(3),
                        static_cast<std::uint32_t>(q.integer(4)),
                        static_cast<std::uint32_t>(q.integer(5)),
                        static_cast<std::uint32_t>(q.integer(6)),
                        q.integer(7) != 0};
}

bool deleteServer(Store& store, const std::string& name) {
    // Looked up first so that an unknown name returns false without running a DELETE.
    if (!findServer(store, name)) return false;
    store.db().prepare("DELETE FROM servers WHERE name = ?1").bind(1, name).run();
    return true;
}

std::vector<std::string> listServers(Store& store) {
    Statement q = store.db().prepare("SELECT name FROM servers ORDER BY name");
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

std::string ownServerName(std::string_view hostName) {
    // Only the host's first label is used: "host1.example.org" gives "oxmgrd-host1". An empty
    // label leaves "oxmgrd-" (7 characters), which the size check rejects. That case, and a name
    // failing isValidDirectoryName or holding a space, falls back to "oxmgrd-localhost".
    std::string name = "oxmgrd-" + std::string(hostName.substr(0, hostName.find('.')));
    return name.size() > 7 && isValidDirectoryName(name) && name.find(' ') == std::string::npos ? name
                                                                                                 : "oxmgrd-localhost";
}

std::uint32_t versionNumber(std::string_view text) {
    // Each part is capped at 99, so parts never overlap in major*10000 + minor*100 + patch:
    // "4.2.17" gives 42017, "4.2" gives 40200, "1.250.3" gives 19903. Parsing stops at a third dot
    // or at any other character, so "4.2-rc1" gives 40200.
    std::uint32_t parts[3] = {0, 0, 0};
    std::size_t i = 0;
    for (char c : text) {
        if (c == '.') {
            if (++i == 3) break;
        } else if (c >= '0' && c <= '9') {
            parts[i] = std::min<std::uint32_t>(parts[i] * 10 + static_cast<std::uint32_t>(c - '0'), 99);
        } else {
            break;
        }
    }
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

}  // namespace oxmgrd
