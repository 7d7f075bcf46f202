// The audit trail's table (schema version 7), over the backend's dialect D (sql_dialect.h).
#pragma once

#include "oxmgrd/store/records.h"
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sql_dialect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oxmgrd::sql {

// Every row of q: id, at, user, address, command, object, ok, status, detail.
template <class Statement>
std::vector<AuditRecord> auditRecordsFrom(Statement& q) {
    std::vector<AuditRecord> out;
    while (q.step()) {
        AuditRecord r;
        r.id = q.integer(0);
        r.at = q.integer(1);
        r.user = q.text(2);
        r.address = q.text(3);
        r.command = q.text(4);
        r.object = q.text(5);
        r.ok = q.integer(6) != 0;
        r.status = u32(q, 7);
        r.detail = q.text(8);
        out.push_back(std::move(r));
    }
    return out;
}

// "user" is quoted: a keyword of PostgreSQL's.
template <class Db>
void addAuditRecord(Db& db, const AuditRecord& r) {
    db.prepare(
          "INSERT INTO audit_records (at, \"user\", address, command, object, ok, status, detail)"
          " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)")
        .bind(1, r.at)
        .bind(2, r.user)
        .bind(3, r.address)
        .bind(4, r.command)
        .bind(5, r.object)
        .bind(6, static_cast<std::int64_t>(r.ok ? 1 : 0))
        .bind(7, static_cast<std::int64_t>(r.status))
        .bind(8, r.detail)
        .run();
}

// The oldest first, through the index on at: when nothing has expired this is one index probe.
template <class D>
std::size_t pruneAuditRecords(typename D::Db& db, std::int64_t before, std::size_t limit) {
    auto del = db.prepare(
        "DELETE FROM audit_records WHERE id IN"
        " (SELECT id FROM audit_records WHERE at < $1 ORDER BY at LIMIT $2)");
    del.bind(1, before);
    if (limit)
        del.bind(2, static_cast<std::int64_t>(limit));
    else
        D::bindNoLimit(del, 2);
    del.run();
    return static_cast<std::size_t>(db.changes());
}

template <class D>
std::vector<AuditRecord> auditRecords(typename D::Db& db, const AuditFilter& f) {
    // The statement's text is made of fixed pieces by which filters are given, so that the
    // planner can use the index the filter needs; every value is a parameter, numbered in order.
    static constexpr auto kUserIs = " AND " + folded<D>("\"user\"") + " = " + D::kFold + "$";
    static constexpr auto kObjectIs = " AND " + folded<D>("object") + " = " + D::kFold + "$";
    std::string sql =
        "SELECT id, at, \"user\", address, command, object, ok, status, detail FROM audit_records WHERE TRUE";
    int n = 0;
    auto where = [&](const char* before, const char* after) {
        sql += before;
        sql += std::to_string(++n);
        sql += after;
    };
    if (f.user) where(kUserIs.c_str(), D::kFoldEnd.c_str());
    if (f.object) where(kObjectIs.c_str(), D::kFoldEnd.c_str());
    if (f.since) where(" AND at >= $", "");
    if (f.until) where(" AND at <= $", "");
    if (f.ok) where(" AND ok = $", "");
    where(" ORDER BY at DESC, id DESC LIMIT $", "");
    auto q = db.prepare(sql.c_str());
    n = 0;
    if (f.user) q.bind(++n, *f.user);
    if (f.object) q.bind(++n, *f.object);
    if (f.since) q.bind(++n, *f.since);
    if (f.until) q.bind(++n, *f.until);
    if (f.ok) q.bind(++n, static_cast<std::int64_t>(*f.ok ? 1 : 0));
    q.bind(++n, static_cast<std::int64_t>(f.count));
    return auditRecordsFrom(q);
}

}  // namespace oxmgrd::sql
