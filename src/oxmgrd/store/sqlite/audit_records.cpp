// The audit trail's table (schema version 7).
#include "oxmgrd/store/shared_sql.h"
#include "oxmgrd/store/sqlite/sqlite_store.h"

namespace oxmgrd::sqlite {

void SqliteStore::addAuditRecord(const AuditRecord& r) {
    db_.prepare(
           "INSERT INTO audit_records (at, user, address, command, object, ok, status, detail)"
           " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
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

std::size_t SqliteStore::pruneAuditRecords(std::int64_t before, std::size_t limit) {
    // The oldest first, through the index on at: when nothing has expired this is one index probe.
    Statement del = db_.prepare(
        "DELETE FROM audit_records WHERE id IN"
        " (SELECT id FROM audit_records WHERE at < ?1 ORDER BY at LIMIT ?2)");
    del.bind(1, before).bind(2, limit ? static_cast<std::int64_t>(limit) : std::int64_t{-1}).run();
    return static_cast<std::size_t>(db_.changes());
}

std::vector<AuditRecord> SqliteStore::auditRecords(const AuditFilter& f) {
    // The statement's text is chosen among fixed fragments by which filters are given, so that
    // SQLite can use the index the filter needs; every value is a bound parameter.
    std::string sql = "SELECT id, at, user, address, command, object, ok, status, detail FROM audit_records WHERE 1";
    if (f.user) sql += " AND user = ?1";
    if (f.object) sql += " AND object = ?2";
    if (f.since) sql += " AND at >= ?3";
    if (f.until) sql += " AND at <= ?4";
    if (f.ok) sql += " AND ok = ?5";
    sql += " ORDER BY at DESC, id DESC LIMIT ?6";
    Statement q = db_.prepare(sql.c_str());
    if (f.user) q.bind(1, *f.user);
    if (f.object) q.bind(2, *f.object);
    if (f.since) q.bind(3, *f.since);
    if (f.until) q.bind(4, *f.until);
    if (f.ok) q.bind(5, static_cast<std::int64_t>(*f.ok ? 1 : 0));
    q.bind(6, static_cast<std::int64_t>(f.count));
    return sql::auditRecordsFrom(q);
}

}  // namespace oxmgrd::sqlite
