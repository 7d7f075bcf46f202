// Wiping must overwrite the secret's bytes where they lie: clear() or assigning an empty value
// alone leaves them in the buffer for whoever reads that memory next.
#include "runtime/zutil/secret.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Long enough to live on the heap rather than inside a short string. clear() keeps the buffer, so
// the bytes can still be looked at after the wipe.
constexpr std::size_t kLength = 64;

bool allZero(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST(Wipe, OverwritesTheBytesInPlaceAndEmptiesTheContainer) {
    std::string text(kLength, 'p');
    const char* textBytes = text.data();
    oxrt::wipe(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), textBytes);
    EXPECT_TRUE(allZero(textBytes, kLength));

    std::vector<std::uint8_t> bytes(kLength, 0xA5);
    const std::uint8_t* vectorBytes = bytes.data();
    oxrt::wipe(bytes);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(bytes.data(), vectorBytes);
    EXPECT_TRUE(allZero(vectorBytes, kLength));

    ZUTF8String_6_0 secret(std::string(kLength, 's'));
    const char* secretBytes = secret.getChars();
    oxrt::wipe(secret);
    EXPECT_TRUE(secret.isEmpty());
    ASSERT_EQ(secret.getChars(), secretBytes);
    EXPECT_TRUE(allZero(secretBytes, kLength));
}

TEST(Wipe, EmptySecretsAreLeftAlone) {
    std::string text;
    std::vector<std::uint8_t> bytes;  // no buffer at all
    ZUTF8String_6_0 secret;
    oxrt::wipe(text);
    oxrt::wipe(bytes);
    oxrt::wipe(secret);
    EXPECT_TRUE(text.empty() && bytes.empty() && secret.isEmpty());
}

}  // namespace
