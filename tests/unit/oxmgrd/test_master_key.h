// A master key of known bytes for tests (seed, seed+1, ...): two seeds give two different keys.
#pragma once

#include "oxmgrd/domain/master_key.h"

#include <array>
#include <cstdint>

namespace oxmgrd_test {

inline void setKey(oxmgrd::MasterKey& key, std::uint8_t seed) {
    std::array<std::uint8_t, oxmgrd::MasterKey::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
    key.setForTesting(bytes);
}

}  // namespace oxmgrd_test
