// What the directory accepts as a user id, group id or DN, and how a listing pattern becomes a
// LIKE pattern.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace oxmgrd {

// The most names one listing returns (maxreturn 0, or a larger maxreturn, gives this many).
inline constexpr std::uint32_t kListLimit = 50000;

// Longest user id, group id or DN (bytes of UTF-8).
inline constexpr std::size_t kMaxNameBytes = 1024;

// 1 to kMaxNameBytes bytes of well-formed UTF-8 without control characters (C0, DEL, C1): names
// reach logs, DNs and listings, and the store keys entries that are not users with a control
// character.
bool isValidDirectoryName(std::string_view name);

// The LIKE pattern (escape character '\') of a listing pattern: '*' matches any run of
// characters; every other character, '%' and '_' included, stands for itself. An empty pattern
// matches everything.
std::string likePattern(std::string_view pattern);

// The number of names a listing may return for the request's maxreturn.
constexpr std::uint32_t listLimit(std::uint32_t maxReturn) {
    return maxReturn == 0 || maxReturn > kListLimit ? kListLimit : maxReturn;
}

}  // namespace oxmgrd
