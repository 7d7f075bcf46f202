// Statuses the management server reports (message catalogue codes, docs/status-codes.md).
// Conditions that already had a code in the catalogue keep it.
#pragma once

#include <cstdint>

namespace oxmgrd {

// Shared with the library and the transport.
inline constexpr std::uint32_t kInvalidArgument = 0x1005B38Au;
inline constexpr std::uint32_t kNotBound = 0x10652097u;          // a call before a successful bind
inline constexpr std::uint32_t kUnknownPrincipal = 0x1065212Fu;  // a credential names no existing user
inline constexpr std::uint32_t kLoginRefused = 0x1354A420u;      // unknown user, wrong password, disabled account
inline constexpr std::uint32_t kUserExists = 0x14C01259u;
inline constexpr std::uint32_t kUserUnknown = 0x14C012F7u;
inline constexpr std::uint32_t kGroupUnknown = 0x14C012F8u;
inline constexpr std::uint32_t kKeyOperationFailed = 0x15E3A075u;

// The server's own.
inline constexpr std::uint32_t kUnknownCommand = 0x15E40001u;
inline constexpr std::uint32_t kNotAuthorized = 0x15E40002u;
inline constexpr std::uint32_t kCredentialInvalid = 0x15E40003u;  // malformed, or not signed by this server
inline constexpr std::uint32_t kCredentialExpired = 0x15E40004u;
inline constexpr std::uint32_t kMayNotDelegate = 0x15E40005u;
inline constexpr std::uint32_t kStoreFailure = 0x15E40006u;
inline constexpr std::uint32_t kStoreTooNew = 0x15E40007u;
inline constexpr std::uint32_t kAuthnMethodUnsupported = 0x15E40008u;
inline constexpr std::uint32_t kDomainUnknown = 0x15E40009u;
inline constexpr std::uint32_t kConfigInvalid = 0x15E4000Au;
inline constexpr std::uint32_t kDomainExists = 0x15E4000Bu;
inline constexpr std::uint32_t kMasterKeyUnusable = 0x15E4000Cu;
inline constexpr std::uint32_t kFileNotWritten = 0x15E4000Du;

// Trace sub-component of oxmgrd_svc_handle for sessions, commands and the store (the listener
// uses 1).
inline constexpr unsigned kTraceSub = 2;

}  // namespace oxmgrd
