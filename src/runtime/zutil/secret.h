// Wiping a secret (a password, a session, a credential) from memory before the memory is released
// or reused. Header-only: the oxadmin tool wipes its passwords with it too, and that program links
// only the library's exported interface.
#pragma once

#include <oxadmin/zutil.h>

#include <openssl/crypto.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace oxrt {

// Each overwrites the bytes and empties the container. OPENSSL_cleanse, not memset: stores to
// memory that is never read again are otherwise free to be optimised away.
inline void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

inline void wipe(std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

inline void wipe(ZUTF8String_6_0& secret) {
    if (!secret.isEmpty()) OPENSSL_cleanse(const_cast<char*>(secret.getChars()), secret.length());
    secret.clear();
}

// A string wiped when it goes, however the scope that holds it is left.
class SecretString {
public:
    SecretString() = default;
    explicit SecretString(std::string text) : text_(std::move(text)) {}
    ~SecretString() { wipe(text_); }
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;

    std::string& text() { return text_; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

}  // namespace oxrt
