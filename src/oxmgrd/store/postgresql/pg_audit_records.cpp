// The audit trail's table.
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/postgresql/pg_store.h"

namespace oxmgrd::postgresql {

void PgStore::addAuditRecord(const AuditRecord& r) {
    db_.prepare(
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

std::size_t PgStore::pruneAuditRecords(std::int64_t before, std::size_t limit) {
    // The oldest first, through the index on at: when nothing has expired this is one index probe.
    PgStatement del = db_.prepare(
        "DELETE FROM audit_records WHERE id IN"
        " (SELECT id FROM audit_records WHERE at < $1 ORDER BY at LIMIT $2)");
    // LIMIT NULL is no limit.
    del.bind(1, before);
    if (limit)
        del.bind(2, static_cast<std::int64_t>(limit));
    else
        del.bindNull(2);
    del.run();
    return static_cast<std::size_t>(db_.changes());
}

std::vector<AuditRecord> PgStore::auditRecords(const AuditFilter& f) {
    // The statement's text is made of fixed fragments by which filters are given, so that the
    // planner can use the index the filter needs; every value is a parameter, numbered in order.
    std::string sql = "SELECT id, at, \"user\", address, command, object, ok, status, detail FROM audit_records WHERE TRUE";
    std::vector<std::string> values;
    auto add = [&](const char* before, const char* after, std::string value) {
        values.push_back(std::move(value));
        sql += before;
        sql += std::to_string(values.size());
        sql += after;
    };
    if (f.user) add(" AND ox_fold(\"user\") = ox_fold($", ")", *f.user);
    if (f.object) add(" AND ox_fold(object) = ox_fold($", ")", *f.object);
    if (f.since) add(" AND at >= $", "", std::to_string(*f.since));
    if (f.until) add(" AND at <= $", "", std::to_string(*f.until));
    if (f.ok) add(" AND ok = $", "", *f.ok ? "1" : "0");
    add(" ORDER BY at DESC, id DESC LIMIT $", "", std::to_string(f.count));
    PgStatement q = db_.prepare(sql.c_str());
    for (std::size_t i = 0; i < values.size(); ++i) q.bind(static_cast<int>(i + 1), values[i]);
    return sql::auditRecordsFrom(q);
}

}  // namespace oxmgrd::postgresql
