// Small helpers for the statements both store backends share (the *_sql.h files), generic over
// either backend's statement type.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace oxmgrd::sql {

// The first column of every row.
template <class Statement>
std::vector<std::string> column(Statement& q) {
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

template <class Statement>
std::uint32_t u32(Statement& q, int col) {
    return static_cast<std::uint32_t>(q.integer(col));
}

// The first column of the first row as an id, when there is a row.
template <class Statement>
std::optional<std::int64_t> firstId(Statement& q) {
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

inline std::int64_t i64(std::uint32_t v) { return static_cast<std::int64_t>(v); }

// Runs sql, a statement whose $1 and $2 are ids: whether it changed a row.
template <class Db>
bool changedByIds(Db& db, const char* sql, std::int64_t first, std::int64_t second) {
    db.prepare(sql).bind(1, first).bind(2, second).run();
    return db.changes() > 0;
}

// Runs sql, a query whose $1 is an id: whether it finds a row.
template <class Db>
bool anyRowFor(Db& db, const char* sql, std::int64_t id) {
    auto q = db.prepare(sql);
    q.bind(1, id);
    return q.step();
}

inline std::int64_t epochSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace oxmgrd::sql
