// Login sessions: a short-lived credential the server hands a logged-in user (the "session issue"
// task), which that user's tool keeps in a private file and gives in place of the password at
// later binds, so that scripts need not keep the password and do not prove it on every command.
//
// It is a delegated credential (credentials.h) for a principal name no directory name can take
// ("\x1fsession\x1f" DOMAIN "\x1f" USER): a session is no delegated credential of a real
// principal, a delegated credential is no session, and a session of one domain opens no other.
// On the wire it is the bind's password: kSessionPrefix and the credential in hex.
#pragma once

#include "oxmgrd/domain/master_key.h"

#include <cstdint>
#include <string>

namespace oxmgrd {

inline constexpr char kSessionPrefix[] = "oxsession:";
inline constexpr std::uint64_t kSessionLifetime = 8 * 3600;

// The password text of a new session of user in domain; empty when it cannot be made.
std::string issueSession(const MasterKey& key, const std::string& domain, const std::string& user, std::uint64_t now,
                         std::uint64_t lifetime = kSessionLifetime);

bool isSession(const std::string& password);

// 0 when password is a session of user in domain, valid at now; kSessionRefused or
// kSessionExpired.
std::uint32_t checkSession(const MasterKey& key, const std::string& domain, const std::string& user,
                           const std::string& password, std::uint64_t now);

}  // namespace oxmgrd
