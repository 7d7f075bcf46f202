// Sealing the back-end passwords of single sign-on credentials. They must be given back to the
// administrator (and the sign-on service), so they are encrypted rather than hashed: AES-256-GCM
// under a key derived from the server master key (HKDF-SHA256, so that the signing key of
// delegated credentials never serves a second purpose), a random 96-bit IV per value, and the
// credential's place in the store as associated data, so that a sealed value copied to another
// user's or resource's row does not open there.
//
// Sealed form (a text column): "v1:" followed by base64 of IV, ciphertext and 16-byte tag.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oxmgrd {

class MasterKey;

class SsoCipher {
public:
    explicit SsoCipher(const MasterKey& masterKey);
    ~SsoCipher();
    SsoCipher(const SsoCipher&) = delete;
    SsoCipher& operator=(const SsoCipher&) = delete;

    // False when the key could not be derived (every seal and open then fails).
    bool usable() const { return usable_; }

    // The associated data of the credential of a user (principal id) for a resource (its id).
    static std::string context(std::int64_t principalRef, std::int64_t resourceRef);

    // nullopt only when encryption itself fails.
    std::optional<std::string> seal(std::string_view password, std::string_view context) const;
    // nullopt when the value is malformed, was sealed with another key or for another context, or
    // was altered.
    std::optional<std::string> open(std::string_view sealed, std::string_view context) const;

private:
    std::array<std::uint8_t, 32> key_{};
    bool usable_ = false;
};

}  // namespace oxmgrd
