/*
 * Builds the statement text that both backends run to copy whole tables, after checking every
 * table and column name. quotedName accepts only names of 1 to 63 characters from [a-z0-9_],
 * throws StoreError for any other, and double-quotes the rest. tableSelectSql and tableInsertSql
 * both pass the table through quotedName, while each column goes through the caller's function.
 */
#include "oxmgrd/store/store_tables.h"

#include "oxmgrd/store/records.h"
#include "runtime/svc/statuses.h"

namespace oxmgrd {

std::string quotedName(const std::string& name) {
    bool plain = !name.empty() && name.size() <= 63;
    for (char c : name) plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!plain) throw StoreError(oxstatus::kStoreFailure, "the store holds a table or column named unlike its own");
    // Quoted in any case: a column may be a keyword of one backend ("user").
    return '"' + name + '"';
}

std::string tableSelectSql(const std::string& table, const std::vector<std::string>& columns, const char* orderBy,
                           const std::function<std::string(const std::string&)>& expression) {
    std::string sql = "SELECT ";
    // The caller's expression does the quoting of each column, so it can return a different
    // expression for the "seq" column.
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + expression(columns[i]);
    sql += " FROM " + quotedName(table);
    if (orderBy && *orderBy) sql += std::string(" ORDER BY ") + orderBy;
    return sql;
}

std::string tableInsertSql(const std::string& table, const std::vector<std::string>& columns,
                           const std::function<std::string(const std::string&)>& target, char placeholder) {
    std::string sql = "INSERT INTO " + quotedName(table) + " (", values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + target(columns[i]);
        // Placeholders are numbered from 1 in column order: three columns with '$' give "$1, $2,
        // $3", and with '?' give "?1, ?2, ?3".
        values += (i ? ", " : "") + std::string(1, placeholder) + std::to_string(i + 1);
    }
    return sql + ") VALUES (" + values + ")";
}

}  // namespace oxmgrd
