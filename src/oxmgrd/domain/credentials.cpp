/*
 * Issues and checks delegated credentials signed with the master key. issueCredential writes the
 * fixed layout (magic, version, length-prefixed principal, issue and expiry times, random nonce)
 * and appends an HMAC-SHA256 tag over all of it. verifyCredential recomputes that tag before
 * parsing any field, then checks the validity period. checkDelegation tests the sender's right to
 * delegate before touching the credential, then resolves the principal it names in the store. No
 * state is kept between calls: the key and the clock are passed in each time.
 */
#include "oxmgrd/domain/credentials.h"

#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/store/store.h"
#include "runtime/svc/statuses.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

namespace oxmgrd {

namespace {

constexpr std::uint8_t kMagic[4] = {'O', 'X', 'D', 'C'};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kMacBytes = 32;
// Every byte of the layout except the principal's: 4 + 1 + 2 + 8 + 8 + 16 + 32 = 71, so a
// credential for a 5-byte login id is 76 bytes long.
constexpr std::size_t kFixedBytes = sizeof kMagic + 1 + 2 + 8 + 8 + 16 + kMacBytes;
// A credential issued by a clock a little ahead of this one is still accepted.
constexpr std::uint64_t kClockSkewSec = 300;

// False when the one-shot HMAC fails or yields a tag other than 32 bytes, so a caller never
// compares against a partial tag.
bool mac(const MasterKey& key, const std::uint8_t* data, std::size_t size, std::uint8_t out[kMacBytes]) {
    std::size_t outLen = 0;
    return EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), MasterKey::kSize, data, size, out,
                     kMacBytes, &outLen) != nullptr &&
           outLen == kMacBytes;
}

void putU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    // Most significant byte first: 0x0102 becomes six zero bytes followed by 01 02.
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint64_t getU64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    // Inverse of putU64; it reads exactly 8 bytes, so the caller must already have checked that
    // they lie within the buffer.
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

std::vector<std::uint8_t> issueCredential(const MasterKey& key, const std::string& principal, std::uint64_t now,
                                          std::uint64_t lifetime) {
    // An empty result is the only failure signal, so bad arguments are refused before any bytes or
    // randomness are spent.
    if (!key.loaded() || principal.empty() || principal.size() > kMaxPrincipalBytes || lifetime == 0 ||
        lifetime > kMaxCredentialLifetime)
        return {};
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    out.push_back(kVersion);
    // Big-endian u16 length; the 1024 limit fits, e.g. 300 is written as 0x01 0x2C.
    out.push_back(static_cast<std::uint8_t>(principal.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(principal.size()));
    out.insert(out.end(), principal.begin(), principal.end());
    putU64(out, now);
    putU64(out, now + lifetime);
    std::uint8_t nonce[16];
    // Without randomness no credential is issued, rather than one whose nonce could repeat.
    if (RAND_bytes(nonce, sizeof nonce) != 1) return {};
    out.insert(out.end(), nonce, nonce + sizeof nonce);
    std::uint8_t tag[kMacBytes];
    // The tag covers everything written so far, nonce included, and is appended last, where
    // verifyCredential expects it.
    if (!mac(key, out.data(), out.size(), tag)) return {};
    out.insert(out.end(), tag, tag + kMacBytes);
    return out;
}

std::uint32_t verifyCredential(const MasterKey& key, const std::vector<std::uint8_t>& bytes, std::uint64_t now,
                               Credential& out) {
    // Size bounds come before the MAC: at least one principal byte (72) and at most 71 + 1024 =
    // 1095 bytes.
    if (!key.loaded() || bytes.size() < kFixedBytes + 1 || bytes.size() > kFixedBytes + kMaxPrincipalBytes)
        return oxstatus::kCredentialInvalid;
    const std::size_t signedSize = bytes.size() - kMacBytes;
    std::uint8_t expected[kMacBytes];
    // CRYPTO_memcmp takes the same time wherever the tags differ, so the comparison does not
    // reveal how much of a forged tag matched.
    if (!mac(key, bytes.data(), signedSize, expected) ||
        CRYPTO_memcmp(expected, bytes.data() + signedSize, kMacBytes) != 0)
        return oxstatus::kCredentialInvalid;

    // Signed by this server: the layout is its own, but it is still checked rather than assumed.
    const std::uint8_t* p = bytes.data();
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0 || p[4] != kVersion) return oxstatus::kCredentialInvalid;
    const std::size_t n = (static_cast<std::size_t>(p[5]) << 8) | p[6];
    // The length field must agree exactly with the total size. This keeps the reads at p + 7 + n
    // through the nonce inside the buffer; for n = 5 the size must be 76.
    if (n == 0 || n > kMaxPrincipalBytes || bytes.size() != kFixedBytes + n) return oxstatus::kCredentialInvalid;
    Credential c;
    c.principal.assign(reinterpret_cast<const char*>(p + 7), n);
    p += 7 + n;
    c.issuedAt = getU64(p);
    c.expiresAt = getU64(p + 8);
    std::memcpy(c.nonce.data(), p + 16, c.nonce.size());
    // A credential issued up to 300 s ahead of this clock is still accepted. One issued further
    // ahead, or whose expiry is not after its issue, is invalid rather than expired.
    if (c.expiresAt <= c.issuedAt || c.issuedAt > now + kClockSkewSec) return oxstatus::kCredentialInvalid;
    // The expiry second itself already counts as expired.
    if (now >= c.expiresAt) return oxstatus::kCredentialExpired;
    // out is written only on success and is left untouched on every refusal.
    out = std::move(c);
    return 0;
}

std::uint32_t checkDelegation(Store& store, const MasterKey& key, const Principal& sender,
                              const std::vector<std::uint8_t>& bytes, std::uint64_t now, Principal& actAs) {
    // The sender first: a principal that may not delegate learns nothing about the credential.
    if (!mayDelegate(store, sender)) return oxstatus::kMayNotDelegate;
    Credential credential;
    if (std::uint32_t status = verifyCredential(key, bytes, now, credential)) return status;
    std::optional<Principal> principal = store.findPrincipal(credential.principal);
    // A missing principal and one whose flags lack kAccountValid are both reported as
    // kUnknownPrincipal.
    if (!principal || !(principal->flags & kAccountValid)) return oxstatus::kUnknownPrincipal;
    actAs = std::move(*principal);
    return 0;
}

}  // namespace oxmgrd
