/*
 * Gives the store's tables one at a time on PostgreSQL. Tables and columns come from
 * information_schema for the current schema, without schema_migrations. read streams rows through
 * one named cursor, clear and insert write rows, and settleIds moves identity sequences past rows
 * copied in with their ids.
 */
#include "oxmgrd/store/postgresql/pg_store.h"

#include <algorithm>

namespace oxmgrd::postgresql {

namespace {

// Rows come through a cursor a batch at a time: a table (the audit trail) may not fit in memory.
constexpr const char* kFetch = "FETCH 2000 FROM ox_table_rows";

}  // namespace

void PgTables::beginSnapshot() { db_.beginSnapshot(); }

std::vector<std::string> PgTables::names() {
    PgResult r = db_.run(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()"
        " AND table_type = 'BASE TABLE' AND table_name <> 'schema_migrations' ORDER BY table_name");
    std::vector<std::string> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
    return out;
}

std::vector<std::string> PgTables::columns(const std::string& table) {
    PgResult r = db_.run(
        "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema()"
        " AND table_name = $1 ORDER BY ordinal_position",
        {table});
    std::vector<std::string> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
    return out;
}

void PgTables::read(const std::string& table, const std::vector<std::string>& columns, const char* orderBy,
                    const std::function<void(const TableRow&)>& row) {
    // Without WITH HOLD, PostgreSQL allows the cursor only inside a transaction block. Its fixed
    // name means a row callback that calls read again fails on the second DECLARE.
    db_.exec(("DECLARE ox_table_rows NO SCROLL CURSOR FOR " + tableSelectSql(table, columns, orderBy, quotedName)).c_str());
    // One buffer is reused for every row: result column i fills columns[i], and a NULL becomes an
    // empty value.
    TableRow values(columns.size());
    for (;;) {
        PgResult batch = db_.run(kFetch);
        // An empty batch ends the scan, so an empty table costs one FETCH.
        if (batch.rows() == 0) break;
        for (int r = 0; r < batch.rows(); ++r) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const int c = static_cast<int>(i);
                if (batch.isNull(r, c))
                    values[i].reset();
                else
                    values[i] = batch.text(r, c);
            }
            row(values);
        }
    }
    db_.exec("CLOSE ox_table_rows");
}

void PgTables::clear(const std::string& table) { db_.exec(("DELETE FROM " + quotedName(table)).c_str()); }

void PgTables::insert(const std::string& table, const std::vector<std::string>& columns, const TableRow& row) {
    // Placeholders are numbered $1, $2, ... in column order, one parameter per value of row.
    db_.run(tableInsertSql(table, columns, quotedName, '$').c_str(), std::vector<PgParam>(row.begin(), row.end()));
}

// An identity column hands out the next value of its sequence, which rows copied in with their
// ids did not move.
void PgTables::settleIds(const std::string& table) {
    const std::vector<std::string> present = columns(table);
    for (const std::string column : {"id", "seq"}) {
        if (std::find(present.begin(), present.end(), column) == present.end()) continue;
        // The table name is passed quoted because the function parses it as an identifier. The
        // result is NULL when the column has no sequence.
        PgResult sequence = db_.run("SELECT pg_get_serial_sequence($1, $2)", {quotedName(table), column});
        if (sequence.rows() == 0 || sequence.isNull(0, 0)) continue;
        // With MAX(id) 41 this gives setval(seq, 42, false), so the next id is 42. An empty table
        // gives 1.
        const std::string sql = "SELECT setval($1::regclass, COALESCE((SELECT MAX(" + quotedName(column) + ") FROM " +
                                quotedName(table) + "), 0) + 1, false)";
        db_.run(sql.c_str(), {sequence.text(0, 0)});
    }
}

}  // namespace oxmgrd::postgresql
