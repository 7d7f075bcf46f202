// Login passwords at rest: PBKDF2-HMAC-SHA256 (OpenSSL) with a random salt, stored with its
// parameters so that the cost can be raised later without invalidating stored hashes:
//
//   pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>
#pragma once

#include <string>
#include <string_view>

namespace oxmgrd {

struct PasswordHashParams {
    unsigned iterations = 600000;  // OWASP's 2023 figure for PBKDF2-HMAC-SHA256
    unsigned saltBytes = 16;
    unsigned keyBytes = 32;
};

// Bounds a stored hash must respect to be used at all (a damaged or hostile record must not make
// a login spin for minutes).
inline constexpr unsigned kMinIterations = 1000;
inline constexpr unsigned kMaxIterations = 10000000;

// The stored form of password; empty when OpenSSL fails or params are out of bounds.
std::string hashPassword(std::string_view password, const PasswordHashParams& params = {});

// True when password derives to stored. The derived keys are compared in constant time; a
// malformed stored form is never a match.
bool verifyPassword(std::string_view password, std::string_view stored);

// The parameters of a stored form; false when it is malformed.
bool parsePasswordHash(std::string_view stored, PasswordHashParams& params);

}  // namespace oxmgrd
