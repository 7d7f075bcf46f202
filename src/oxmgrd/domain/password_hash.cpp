/*
 * Hashes, parses and verifies stored password forms. hashPassword draws a salt, runs PBKDF2 with
 * SHA-256 and joins the scheme, the iterations and the base64 salt and key with '$'.
 * parsePasswordHash and verifyPassword both split that form, decode both base64 parts and check
 * the iterations and decoded sizes with inBounds. In verifyPassword that check comes before any
 * derivation.
 */
#include "oxmgrd/domain/password_hash.h"

#include "runtime/zutil/secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <vector>

namespace oxmgrd {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr unsigned kMaxSaltBytes = 64;
constexpr unsigned kMaxKeyBytes = 64;

// Salt 8 to 64 bytes, key 16 to 64 bytes, iterations between kMinIterations and kMaxIterations;
// the defaults 600000, 16 and 32 pass.
bool inBounds(const PasswordHashParams& p) {
    return p.iterations >= kMinIterations && p.iterations <= kMaxIterations && p.saltBytes >= 8 &&
           p.saltBytes <= kMaxSaltBytes && p.keyBytes >= 16 && p.keyBytes <= kMaxKeyBytes;
}

std::string toBase64(const std::vector<unsigned char>& bytes) {
    // EVP_EncodeBlock writes a NUL after its 4 characters per 3 bytes, hence the extra byte. For
    // example, 16 bytes need 24 characters in a 25-byte buffer, and the string is then cut to the
    // 24 returned.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

bool fromBase64(std::string_view text, std::vector<unsigned char>& out) {
    // Only padded base64 in whole groups of four is decoded, at most 256 characters.
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4 * kMaxKeyBytes) return false;
    out.assign(text.size() / 4 * 3, 0);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return false;
    // EVP_DecodeBlock counts the padding as data.
    std::size_t size = static_cast<std::size_t>(n);
    // A 16-byte salt is 24 characters ending in "==": the decoder reports 18 bytes, and each '='
    // takes one off, leaving 16.
    if (text.back() == '=') --size;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
    out.resize(size);
    return true;
}

bool derive(std::string_view password, const std::vector<unsigned char>& salt, unsigned iterations,
            std::vector<unsigned char>& key) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                             static_cast<int>(key.size()), key.data()) == 1;
}

// Splits "scheme$iterations$salt$key".
bool split(std::string_view stored, unsigned& iterations, std::string_view& salt, std::string_view& key) {
    std::string_view parts[4];
    for (int i = 0; i < 3; ++i) {
        std::size_t dollar = stored.find('$');
        if (dollar == std::string_view::npos) return false;
        parts[i] = stored.substr(0, dollar);
        stored.remove_prefix(dollar + 1);
    }
    parts[3] = stored;
    // After three '$' the rest is the key, so a further '$' makes the form malformed rather than
    // part of the key.
    if (parts[0] != kScheme || stored.find('$') != std::string_view::npos) return false;
    auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // The iterations field must be all decimal digits with nothing after them.
    if (ec != std::errc() || end != parts[1].data() + parts[1].size() || parts[1].empty()) return false;
    salt = parts[2];
    key = parts[3];
    return true;
}

}  // namespace

std::string hashPassword(std::string_view password, const PasswordHashParams& params) {
    if (!inBounds(params)) return {};
    std::vector<unsigned char> salt(params.saltBytes), key(params.keyBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return {};
    if (!derive(password, salt, params.iterations, key)) return {};
    // With the defaults this gives the scheme, 600000, 24 characters of salt and 44 of key.
    std::string out = std::string(kScheme) + "$" + std::to_string(params.iterations) + "$" + toBase64(salt) + "$" +
                      toBase64(key);
    oxrt::wipe(key);
    return out;
}

bool parsePasswordHash(std::string_view stored, PasswordHashParams& params) {
    unsigned iterations = 0;
    std::string_view saltText, keyText;
    std::vector<unsigned char> salt, key;
    if (!split(stored, iterations, saltText, keyText) || !fromBase64(saltText, salt) || !fromBase64(keyText, key))
        return false;
    PasswordHashParams p{iterations, static_cast<unsigned>(salt.size()), static_cast<unsigned>(key.size())};
    if (!inBounds(p)) return false;
    params = p;
    return true;
}

bool verifyPassword(std::string_view password, std::string_view stored) {
    unsigned iterations = 0;
    std::string_view saltText, keyText;
    std::vector<unsigned char> salt, expected;
    if (!split(stored, iterations, saltText, keyText) || !fromBase64(saltText, salt) ||
        !fromBase64(keyText, expected))
        return false;
    if (!inBounds({iterations, static_cast<unsigned>(salt.size()), static_cast<unsigned>(expected.size())}))
        return false;
    std::vector<unsigned char> key(expected.size());
    // The key is derived at the stored key's length so the two compare byte for byte; a failed
    // derive is no match.
    bool match = derive(password, salt, iterations, key) && CRYPTO_memcmp(key.data(), expected.data(), key.size()) == 0;
    oxrt::wipe(key);
    return match;
}

}  // namespace oxmgrd
