// The protected object policy record as the server returns it: every attribute lives under a
// scope named by the POP as sent. Besides these the record carries popid, extattrnames, the
// extended attributes themselves and the server's revision, which the library never touches.
#pragma once

#include <cstdint>

namespace oxpop {

inline constexpr const char* kDescription = "popdesc";
inline constexpr const char* kWarnMode = "popwmode";           // boolean
inline constexpr const char* kAuditLevel = "popauditlevel";    // 4-bit mask
inline constexpr const char* kQop = "popqop";                  // 0 none, 1 integrity, 2 privacy
inline constexpr const char* kDayAccess = "popdayaccess";      // 7-bit day mask
inline constexpr const char* kStartAccess = "popstartaccess";  // seconds after midnight
inline constexpr const char* kEndAccess = "popendaccess";      // seconds after midnight
inline constexpr const char* kTimeReference = "poptref";       // 0 or 1

// The IP table: entry 0 is every other network, entries 1.. are networks with their own level.
// The text table holds IPv4 or IPv6 texts; the older table holds IPv4 addresses as 32-bit values.
struct IpTable {
    const char* count;    // one integer: entries including entry 0
    const char* network;  // one value per entry: the masked network address
    const char* netmask;  // one value per entry
    const char* level;    // one integer per entry: the authentication level required
};
inline constexpr IpTable kTextTable{"popauthcount2", "popnwaddr2", "popnmaddr2", "popauthlevel2"};
inline constexpr IpTable kIPv4Table{"popauthcount", "popnwaddr", "popnmaddr", "popauthlevel"};

// The level that forbids access from a network.
inline constexpr std::uint32_t kForbidden = 1000;
inline constexpr std::uint32_t kMaxAuditLevel = 15;
inline constexpr std::uint32_t kMaxQop = 2;
inline constexpr std::uint32_t kMaxDays = 127;
inline constexpr std::uint32_t kLastMinute = 1439;
inline constexpr std::uint32_t kMaxTimeReference = 1;

// QOP names, accepted exactly (lower case) and reported, with their stored values.
struct QopName {
    const char* name;
    std::uint32_t value;
};
inline constexpr QopName kQopNames[] = {{"none", 0}, {"integrity", 1}, {"privacy", 2}};

}  // namespace oxpop
