// The management store's list of secure domains (schema version 6): every store has the table,
// only the management store's holds rows. Over the backend's dialect D (sql_dialect.h).
#pragma once

#include "oxmgrd/store/records.h"
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sql_dialect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oxmgrd::sql {

// nullopt when the name (or store file) is taken.
template <class D>
std::optional<std::int64_t> addDomain(typename D::Db& db, const SecureDomain& domain) {
    static constexpr auto kSql =
        "INSERT INTO domains (name, description, store_file, created_at) VALUES ($1, $2, $3, $4)" + D::kReturningId;
    auto insert = db.prepare(kSql.c_str());
    insert.bind(1, domain.name).bind(2, domain.description).bind(3, domain.storeFile);
    insert.bind(4, epochSeconds());
    return D::insertUnlessTaken(insert);
}

template <class D>
std::optional<SecureDomain> findDomain(typename D::Db& db, const std::string& name) {
    static constexpr auto kSql =
        "SELECT id, name, description, store_file FROM domains WHERE " + nameIs<D>("name", "$1");
    auto q = db.prepare(kSql.c_str());
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return SecureDomain{q.integer(0), q.text(1), q.text(2), q.text(3)};
}

template <class D>
std::vector<std::string> listDomains(typename D::Db& db) {
    static constexpr auto kSql = "SELECT name FROM domains ORDER BY " + sorted<D>("name");
    auto q = db.prepare(kSql.c_str());
    return column(q);
}

template <class Db>
void setDomainDescription(Db& db, std::int64_t id, const std::string& description) {
    db.prepare("UPDATE domains SET description = $2 WHERE id = $1").bind(1, id).bind(2, description).run();
}

template <class Db>
void deleteDomain(Db& db, std::int64_t id) {
    db.prepare("DELETE FROM domains WHERE id = $1").bind(1, id).run();
}

}  // namespace oxmgrd::sql
