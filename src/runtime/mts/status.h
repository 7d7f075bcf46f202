// Statuses of the transport and its configuration (message catalogue codes,
// docs/status-codes.md).
#pragma once

#include <cstdint>

namespace oxmts {

// rv.conf
inline constexpr std::uint32_t kConfigUnreadable = 0x10652080u;
inline constexpr std::uint32_t kConfigValueInvalid = 0x10652081u;
inline constexpr std::uint32_t kConfigNotStanza = 0x10652082u;

// Connections and frames
inline constexpr std::uint32_t kCannotConnect = 0x10652090u;
inline constexpr std::uint32_t kHandshakeFailed = 0x10652091u;   // also: a certificate was refused
inline constexpr std::uint32_t kNameMismatch = 0x10652092u;
inline constexpr std::uint32_t kTimedOut = 0x10652093u;
inline constexpr std::uint32_t kClosed = 0x10652094u;
inline constexpr std::uint32_t kFrameTooLarge = 0x10652095u;
inline constexpr std::uint32_t kProtocolError = 0x10652096u;
inline constexpr std::uint32_t kNotBound = 0x10652097u;
inline constexpr std::uint32_t kCannotListen = 0x1065209Du;
// The connection failed after a command went out: it may or may not have been carried out.
inline constexpr std::uint32_t kOutcomeUnknown = 0x1065209Eu;

// Defined elsewhere, used here.
inline constexpr std::uint32_t kInvalidArgument = 0x1005B38Au;

// Trace sub-components: bca for the client side, oxmgrd for the listener.
inline constexpr unsigned kClientTraceSub = 0;
inline constexpr unsigned kServerTraceSub = 1;

}  // namespace oxmts
