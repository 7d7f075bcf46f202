// Delegated credentials: a principal's name, signed by this server, that lets a permitted sender
// run commands as that principal for a limited time. The operator mints them offline
// (`oxmgrd credential`); the server checks them on every call-as-credential.
//
// Format, version 1 (integers big-endian):
//   "OXDC"        4 bytes, magic
//   u8 version    1
//   u16 n         length of the principal's login id, 1..kMaxPrincipalBytes
//   login id      n bytes, UTF-8
//   u64 issued    seconds since 1970
//   u64 expires   seconds since 1970, after issued
//   nonce         16 random bytes (two credentials never look alike)
//   mac           32 bytes: HMAC-SHA256 with the master key over every byte before it
#pragma once

#include "oxmgrd/domain/master_key.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace oxmgrd {

class Store;
struct Principal;

inline constexpr std::size_t kMaxPrincipalBytes = 1024;
inline constexpr std::uint64_t kMaxCredentialLifetime = 30ull * 24 * 3600;

struct Credential {
    std::string principal;
    std::uint64_t issuedAt = 0;
    std::uint64_t expiresAt = 0;
    std::array<std::uint8_t, 16> nonce{};
};

// A signed credential for principal valid from now for lifetime seconds; empty when the
// arguments are out of range or no random bytes could be had.
std::vector<std::uint8_t> issueCredential(const MasterKey& key, const std::string& principal, std::uint64_t now,
                                          std::uint64_t lifetime);

// Checks the signature (in constant time, before anything else in the bytes is trusted), then
// the validity period. 0 with out filled, kCredentialInvalid or kCredentialExpired.
std::uint32_t verifyCredential(const MasterKey& key, const std::vector<std::uint8_t>& bytes, std::uint64_t now,
                               Credential& out);

// The whole decision for a call-as-credential, in a transaction of the caller's: the sender must
// belong to a group allowed to delegate, the credential must verify, and it must name an existing
// principal, returned in actAs. 0, kMayNotDelegate, kCredentialInvalid, kCredentialExpired or
// kUnknownPrincipal.
std::uint32_t checkDelegation(Store& store, const MasterKey& key, const Principal& sender,
                              const std::vector<std::uint8_t>& bytes, std::uint64_t now, Principal& actAs);

}  // namespace oxmgrd
