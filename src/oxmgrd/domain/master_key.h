// The server master key: 32 random bytes in a file of the data directory (mode 0600), used to
// sign the delegated credentials this server issues (HMAC-SHA256). The bytes are wiped when the
// object goes.
//
// File format: "OXMKEY01" followed by the 32 key bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace oxmgrd {

class MasterKey {
public:
    static constexpr std::size_t kSize = 32;

    MasterKey() = default;
    ~MasterKey();
    MasterKey(const MasterKey&) = delete;
    MasterKey& operator=(const MasterKey&) = delete;

    // A new random key written to path, which must not exist; 0 or kMasterKeyUnusable.
    std::uint32_t create(const std::string& path);
    // Reads path; refused (kMasterKeyUnusable) when missing, malformed, or open to group or others.
    std::uint32_t load(const std::string& path);

    const std::uint8_t* data() const { return bytes_.data(); }
    bool loaded() const { return loaded_; }

    // For tests: a key from fixed bytes.
    void setForTesting(const std::array<std::uint8_t, kSize>& bytes);

private:
    std::array<std::uint8_t, kSize> bytes_{};
    bool loaded_ = false;
};

}  // namespace oxmgrd
