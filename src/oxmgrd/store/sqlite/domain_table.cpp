// The management store's list of secure domains (schema version 6).
#include "oxmgrd/store/sqlite/sqlite_store.h"

namespace oxmgrd::sqlite {

std::optional<std::int64_t> SqliteStore::addDomain(const SecureDomain& domain) {
    Statement insert = db_.prepare(
        "INSERT INTO domains (name, description, store_file, created_at) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, domain.name).bind(2, domain.description).bind(3, domain.storeFile);
    // created_at is always the current time taken here; nothing in the SecureDomain given is used
    // for it.
    insert.bind(4, sql::epochSeconds());
    return insert.insertUnlessTaken();
}

std::optional<SecureDomain> SqliteStore::findDomain(const std::string& name) {
    Statement q = db_.prepare("SELECT id, name, description, store_file FROM domains WHERE name = ?1");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    // created_at is not read back; the fields follow the SELECT order.
    return SecureDomain{q.integer(0), q.text(1), q.text(2), q.text(3)};
}

std::vector<std::string> SqliteStore::listDomains() {
    Statement q = db_.prepare("SELECT name FROM domains ORDER BY name");
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

}  // namespace oxmgrd::sqlite
