// Statuses of the key-database layer (message catalogue codes, docs/status-codes.md).
#pragma once

#include <cstdint>

namespace oxikm {

inline constexpr std::uint32_t kKeyDbUnreadable = 0x10652098u;   // missing, damaged, or wrong password
inline constexpr std::uint32_t kStashInvalid = 0x10652099u;      // stash missing, unreadable or malformed
inline constexpr std::uint32_t kKeyDbUnwritable = 0x1065209Au;   // database or stash could not be written
inline constexpr std::uint32_t kStashExposed = 0x1065209Bu;      // stash open to group or others
inline constexpr std::uint32_t kKeyDbIncomplete = 0x1065209Cu;   // no personal key/cert or no CA certificate
inline constexpr std::uint32_t kCertInvalid = 0x106520A0u;       // a certificate or request malformed or not matching
inline constexpr std::uint32_t kKeyLabelUnknown = 0x106520A1u;   // no key or certificate under the label
inline constexpr std::uint32_t kKeyDbExists = 0x106520A2u;       // a new key database over an existing file
inline constexpr std::uint32_t kNoRandom = 0x106520A3u;          // the random generator failed

// Trace sub-component of rv_ras_svc_handle for configuration files and key databases.
inline constexpr unsigned kTraceSub = 3;

}  // namespace oxikm
