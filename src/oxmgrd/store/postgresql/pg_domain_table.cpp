// The management store's list of secure domains.
#include "oxmgrd/store/postgresql/pg_store.h"

namespace oxmgrd::postgresql {

// Nullopt when the insert hit a unique constraint. runUnlessTaken gives an open transaction its
// own savepoint, so that transaction goes on; otherwise step reads the id from the RETURNING row.
std::optional<std::int64_t> PgStore::addDomain(const SecureDomain& domain) {
    PgStatement insert = db_.prepare(
        "INSERT INTO domains (name, description, store_file, created_at) VALUES ($1, $2, $3, $4) RETURNING id");
    insert.bind(1, domain.name).bind(2, domain.description).bind(3, domain.storeFile);
    insert.bind(4, sql::epochSeconds());
    if (!insert.runUnlessTaken() || !insert.step()) return std::nullopt;
    return insert.integer(0);
}

std::optional<SecureDomain> PgStore::findDomain(const std::string& name) {
    // Matches without regard to ASCII case: with ox_fold on both sides, "Payroll" finds a stored
    // "PAYROLL".
    PgStatement q = db_.prepare("SELECT id, name, description, store_file FROM domains WHERE ox_fold(name) = ox_fold($1)");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return SecureDomain{q.integer(0), q.text(1), q.text(2), q.text(3)};
}

std::vector<std::string> PgStore::listDomains() {
    // Sorted by folded bytes under the C collation, so the order does not follow the database's
    // locale.
    PgStatement q = db_.prepare("SELECT name FROM domains ORDER BY ox_fold(name) COLLATE \"C\"");
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

}  // namespace oxmgrd::postgresql
