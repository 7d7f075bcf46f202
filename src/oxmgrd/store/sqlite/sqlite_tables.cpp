/*
 * Gives the generic table copier its view of a SQLite store. Table and column names come from the
 * catalogue, and rows are read and written as text through prepared statements. For the attribute
 * tables listed below, a pseudo-column "seq" stands for rowid, so a copy keeps the order in which
 * rows were added.
 */
#include "oxmgrd/store/sqlite/sqlite_store.h"

#include <algorithm>
#include <iterator>

namespace oxmgrd::sqlite {

namespace {

// Tables whose rows keep the order they were added in by rowid alone (extended attributes: values
// in order of addition); the PostgreSQL store keeps it in a column "seq".
constexpr const char* kOrderedByRowid[] = {"acl_attributes", "pop_attributes", "object_attributes"};

bool orderedByRowid(const std::string& table) {
    return std::any_of(std::begin(kOrderedByRowid), std::end(kOrderedByRowid),
                       [&](const char* t) { return table == t; });
}

// "seq" reads and writes the rowid itself; any other name is quoted.
std::string columnOf(const std::string& column) { return column == "seq" ? "rowid" : quotedName(column); }

}  // namespace

// A deferred BEGIN; the reads that follow share one view of the data until the transaction ends.
void SqliteTables::beginSnapshot() { db_.prepare("BEGIN").run(); }

std::vector<std::string> SqliteTables::names() {
    std::vector<std::string> out;
    // Leaves out SQLite's own sqlite_ tables (the backslash escapes the _ wildcard) and the
    // migration ledger.
    Statement q = db_.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
        " AND name <> 'schema_migrations' ORDER BY name");
    while (q.step()) out.push_back(q.text(0));
    return out;
}

std::vector<std::string> SqliteTables::columns(const std::string& table) {
    std::vector<std::string> out;
    Statement q = db_.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    q.bind(1, table);
    while (q.step()) out.push_back(q.text(0));
    // Listed last, after the real columns in their declared order.
    if (orderedByRowid(table)) out.push_back("seq");
    return out;
}

void SqliteTables::read(const std::string& table, const std::vector<std::string>& columns, const char* orderBy,
                        const std::function<void(const TableRow&)>& row) {
    Statement q = db_.prepare(tableSelectSql(table, columns, orderBy, columnOf).c_str());
    // One buffer is reused for every row, so row must copy any value it keeps past the call.
    TableRow values(columns.size());
    while (q.step()) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int c = static_cast<int>(i);
            if (q.isNull(c))
                values[i].reset();
            else
                values[i] = q.text(c);
        }
        row(values);
    }
}

void SqliteTables::clear(const std::string& table) { db_.exec(("DELETE FROM " + quotedName(table)).c_str()); }

void SqliteTables::insert(const std::string& table, const std::vector<std::string>& columns, const TableRow& row) {
    Statement q = db_.prepare(tableInsertSql(table, columns, columnOf, '?').c_str());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int at = static_cast<int>(i + 1);
        if (row[i])
            q.bind(at, *row[i]);
        else
            q.bindNull(at);
    }
    q.run();
}

// A rowid is one above the largest there is (no table uses AUTOINCREMENT).
void SqliteTables::settleIds(const std::string&) {}

}  // namespace oxmgrd::sqlite
