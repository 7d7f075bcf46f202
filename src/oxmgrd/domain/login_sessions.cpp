/*
 * Turns a signed credential into the text a bind sends as its password, and back. issueSession
 * signs a credential for the session principal of domain and user and writes it after
 * kSessionPrefix as lower-case hex; checkSession decodes that hex, lets verifyCredential check the
 * signature and time, and then requires the principal to equal the one built from the bind's
 * domain and user.
 */
#include "oxmgrd/domain/login_sessions.h"

#include "oxmgrd/domain/credentials.h"
#include "runtime/svc/statuses.h"
#include "runtime/zutil/secret.h"

#include <cstring>
#include <vector>

namespace oxmgrd {

namespace {

// checkSession compares this byte for byte, so domain and user must be given in the same case as
// when the session was issued.
std::string principalOf(const std::string& domain, const std::string& user) {
    return std::string("\x1fsession\x1f") + domain + "\x1f" + user;
}

// Only lower-case digits are accepted, as issueSession writes them; any other character gives -1
// and refuses the session.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string issueSession(const MasterKey& key, const std::string& domain, const std::string& user, std::uint64_t now,
                         std::uint64_t lifetime) {
    std::vector<std::uint8_t> bytes = issueCredential(key, principalOf(domain, user), now, lifetime);
    if (bytes.empty()) return {};
    static const char digits[] = "0123456789abcdef";
    std::string out = kSessionPrefix;
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    oxrt::wipe(bytes);
    return out;
}

bool isSession(const std::string& password) { return password.starts_with(kSessionPrefix); }

std::uint32_t checkSession(const MasterKey& key, const std::string& domain, const std::string& user,
                           const std::string& password, std::uint64_t now) {
    if (!isSession(password) || !key.loaded()) return oxstatus::kSessionRefused;
    const std::size_t start = std::strlen(kSessionPrefix);
    // Each byte is two digits, so an odd count after the prefix cannot be a session.
    if ((password.size() - start) % 2 != 0) return oxstatus::kSessionRefused;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = start; i < password.size(); i += 2) {
        const int hi = hexDigit(password[i]), lo = hexDigit(password[i + 1]);
        if (hi < 0 || lo < 0) return oxstatus::kSessionRefused;
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    Credential credential;
    const std::uint32_t status = verifyCredential(key, bytes, now, credential);
    oxrt::wipe(bytes);
    if (status == oxstatus::kCredentialExpired) return oxstatus::kSessionExpired;
    if (status != 0) return oxstatus::kSessionRefused;
    return credential.principal == principalOf(domain, user) ? 0 : oxstatus::kSessionRefused;
}

}  // namespace oxmgrd
