// Protected stanza values: AES-256-GCM (OpenSSL EVP) with a fresh random 96-bit IV per value.
//
// Stored form: "{enc:v1}" followed by base64(IV || ciphertext || 128-bit tag). The stanza and key
// the value belongs to (lower-cased) are authenticated with it, so a protected value copied under
// another key does not decrypt.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace oxrt::stanza {

constexpr std::string_view kProtectedPrefix = "{enc:v1}";
constexpr std::size_t kProtectionKeyBytes = 32;

// A protection key; its bytes are wiped when it dies.
class ProtectionKey {
public:
    ProtectionKey() = default;
    ProtectionKey(const ProtectionKey&) = delete;
    ProtectionKey& operator=(const ProtectionKey&) = delete;
    ~ProtectionKey();
    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }

private:
    std::array<unsigned char, kProtectionKeyBytes> bytes_{};
};

bool isProtectedValue(std::string_view stored);

// What authenticates a value's place: stanza and key, lower-cased.
std::string protectionContext(std::string_view stanza, std::string_view key);

std::string protectValue(std::string_view plain, const ProtectionKey& key, std::string_view context);

// Checks the form of a stored protected value without decrypting it. Throws
// ZPropertiesInvalidDataException_6_0 when it is not one.
void checkProtectedForm(std::string_view stored);
// Throws ZPropertiesInvalidDataException_6_0 for a malformed value, a wrong key or a value that
// was altered or moved.
std::string unprotectValue(std::string_view stored, const ProtectionKey& key, std::string_view context);

}  // namespace oxrt::stanza
