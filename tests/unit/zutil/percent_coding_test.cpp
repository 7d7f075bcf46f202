// Percent coding of the values of audit task words and result lines.
#include "runtime/zutil/percent_coding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Space, %, control bytes, DEL and bytes above 0x7F become %XX in upper-case hex; letters, digits
// and the punctuation shown stay as they are.
TEST(PercentCoding, EncodesWhatWouldSplitOrHideAWord) {
    struct Case {
        std::string plain, encoded;
    } cases[] = {
        {"alice", "alice"},
        {"", ""},
        {"a b", "a%20b"},
        {"100%", "100%25"},
        {"line\nbreak\ttab", "line%0Abreak%09tab"},
        {std::string("nul\0", 4), "nul%00"},
        {"\x7F", "%7F"},
        {"m\xC3\xBCller", "m%C3%BCller"},
        {"cn=x,o=y ~!", "cn=x,o=y%20~!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(oxrt::percentEncoded(c.plain), c.encoded);
        EXPECT_EQ(oxrt::percentDecoded(c.encoded), c.plain) << c.encoded;
    }
}

// Encoding and then decoding all 256 byte values, NUL included, gives back every byte.
TEST(PercentCoding, EveryByteComesBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(oxrt::percentDecoded(oxrt::percentEncoded(all)), all);
}

TEST(PercentCoding, DecodingTakesEitherCaseAndRefusesABrokenEscape) {
    EXPECT_EQ(oxrt::percentDecoded("%c3%BC"), "\xC3\xBC");
    // A lone %, a short escape, non-hex digits and %%41, where the first % is followed by %4, all
    // decode to nullopt.
    for (const char* bad : {"%", "a%2", "%zz", "%2g", "%%41"}) EXPECT_EQ(oxrt::percentDecoded(bad), std::nullopt) << bad;
}

}  // namespace
