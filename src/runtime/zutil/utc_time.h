// A time as the management server and its tools show it: UTC to the second, 2026-01-31T23:59:59Z.
// Header-only: oxmgrd shows times so, and the oxadmin tool, which links only the library's
// exported interface, shows the times it reads from the server alike.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace oxrt {

inline std::string utcTime(std::int64_t secondsSince1970) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace oxrt
