// What the directory accepts as a user id, group id or DN, and how a listing pattern becomes a
// LIKE pattern.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace oxwire {

// The most names one listing returns unless the configuration's list-limit says otherwise
// (maxreturn 0, or a larger maxreturn, gives the limit).
inline constexpr std::uint32_t kListLimit = 50000;

// A listing pattern may end in a continuation: this character and the last name of the previous
// page; the listing then starts after that name. Names hold no control characters, so no
// pattern that matches anything has one.
inline constexpr char kContinuationMark = '\x1F';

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
constexpr std::uint32_t listLimit(std::uint32_t maxReturn, std::uint32_t serverLimit = kListLimit) {
    return maxReturn == 0 || maxReturn > serverLimit ? serverLimit : maxReturn;
}

}  // namespace oxwire
