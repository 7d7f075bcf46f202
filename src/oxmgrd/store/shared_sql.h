// Small helpers for the statements both store backends share (authz_sql.h, directory_sql.h):
// generic over either backend's statement type.
#pragma once

#include <cstdint>
#include <ctime>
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

inline std::int64_t i64(std::uint32_t v) { return static_cast<std::int64_t>(v); }

inline std::int64_t epochSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace oxmgrd::sql
