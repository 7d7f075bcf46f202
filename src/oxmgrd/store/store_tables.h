// A store's tables as rows of text, for moving a whole store to another backend and checking the
// copy (store_copy.h). Command handlers never come here: they go through Store's operations.
//
// Both backends keep the same tables and columns (docs/oxmgrd.md, "The store"); a value is read as
// its text (integers in decimal) and written back as text, which each backend turns into the
// column's type. Table and column names are the store's own, checked to be [a-z0-9_].
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oxmgrd {

using TableRow = std::vector<std::optional<std::string>>;  // nullopt is NULL

class StoreTables {
public:
    virtual ~StoreTables() = default;

    // A read transaction that sees one state of the whole store from its first read to its end
    // (ended with Store::rollback or commit).
    virtual void beginSnapshot() = 0;
    // The store's tables, without the schema ledger and the backend's own.
    virtual std::vector<std::string> names() = 0;
    // The columns of table. Where the backend keeps the order of rows in its own row number rather
    // than a column (SQLite's rowid), that number is the column "seq", as the other backend has it.
    virtual std::vector<std::string> columns(const std::string& table) = 0;
    // Every row of table, with the values of columns in that order; orderBy is fixed SQL text
    // (empty: any order).
    virtual void read(const std::string& table, const std::vector<std::string>& columns, const char* orderBy,
                      const std::function<void(const TableRow&)>& row) = 0;
    virtual void clear(const std::string& table) = 0;
    virtual void insert(const std::string& table, const std::vector<std::string>& columns, const TableRow& row) = 0;
    // After rows came in with their ids: the ids the store hands out next are above every one of them.
    virtual void settleIds(const std::string& table) = 0;

protected:
    StoreTables() = default;
};

// The statements both backends run for StoreTables, with every name checked (StoreError when one
// is not [a-z0-9_]) and quoted. A column is read as expression(column), which may not be its name
// (SQLite's rowid); values are placeholder followed by their number ('$' or '?').
std::string tableSelectSql(const std::string& table, const std::vector<std::string>& columns, const char* orderBy,
                           const std::function<std::string(const std::string&)>& expression);
std::string tableInsertSql(const std::string& table, const std::vector<std::string>& columns,
                           const std::function<std::string(const std::string&)>& target, char placeholder);
std::string quotedName(const std::string& name);

}  // namespace oxmgrd
