// The one check of well-formed UTF-8, at the boundaries where decoders usually go wrong.
#include "runtime/zutil/codepage.h"
#include "runtime/zutil/utf8.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>

namespace {

TEST(Utf8, EachFormAtItsBoundaries) {
    struct Case {
        std::string_view bytes;
        std::size_t length;  // 0: not well-formed
        char32_t cp;
    } cases[] = {
        {std::string_view("\0", 1), 1, 0},
        {"\x7F", 1, 0x7F},
        {"\xC2\x80", 2, 0x80},
        {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xED\x9F\xBF", 3, 0xD7FF},
        {"\xEE\x80\x80", 3, 0xE000},
        {"\xEF\xBF\xBF", 3, 0xFFFF},
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        // Overlong forms of '/', U+07FF and U+FFFF.
        {"\xC0\xAF", 0, 0},
        {"\xC1\xBF", 0, 0},
        {"\xE0\x9F\xBF", 0, 0},
        {"\xF0\x8F\xBF\xBF", 0, 0},
        // Surrogates, and what lies past U+10FFFF.
        {"\xED\xA0\x80", 0, 0},
        {"\xED\xBF\xBF", 0, 0},
        {"\xF4\x90\x80\x80", 0, 0},
        {"\xF5\x80\x80\x80", 0, 0},
        {"\xFF", 0, 0},
        // A continuation byte alone, one missing, one that is not one.
        {"\x80", 0, 0},
        {"\xE2\x82", 0, 0},
        {"\xE2\x28\xA1", 0, 0},
    };
    for (const Case& c : cases) {
        char32_t cp = 0xFFFFFFFF;
        EXPECT_EQ(oxrt::decodeUtf8(c.bytes, 0, cp), c.length) << testing::PrintToString(std::string(c.bytes));
        if (c.length) {
            EXPECT_EQ(cp, c.cp) << testing::PrintToString(std::string(c.bytes));
        }
        EXPECT_EQ(oxrt::isWellFormedUtf8(c.bytes), c.length == c.bytes.size());
    }
}

TEST(Utf8, ReadsAtAnOffsetAndNeverPastTheEnd) {
    const std::string_view text = "a\xC3\xBC\xE2\x82";  // a, ü, then a character cut short
    EXPECT_EQ(oxrt::decodeUtf8(text, 1), 2u);
    EXPECT_EQ(oxrt::decodeUtf8(text, 3), 0u);
    EXPECT_EQ(oxrt::decodeUtf8(text, text.size()), 0u);
    EXPECT_EQ(oxrt::decodeUtf8(text.substr(0, 2), 1), 0u);  // the view ends inside ü
    EXPECT_TRUE(oxrt::isWellFormedUtf8(text.substr(0, 3)));
    EXPECT_FALSE(oxrt::isWellFormedUtf8(text));
    EXPECT_TRUE(oxrt::isWellFormedUtf8(""));
}

// In a UTF-8 locale well-formed text is copied as it is; anything else is converted, and what is
// not well-formed becomes '?' there, surrogates and overlong forms included.
TEST(Utf8, TheUtf8LocaleCopiesOnlyWellFormedText) {
    const std::string old = setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(oxrt::utf8ToLocal("M\xC3\xBCller \xF0\x9F\x98\x80"), "M\xC3\xBCller \xF0\x9F\x98\x80");
    EXPECT_EQ(oxrt::utf8ToLocal("a\xED\xA0\x80" "b"), "a?b");
    EXPECT_EQ(oxrt::localToUtf8("a\xE0\x80\xAF" "b"), "a?b");
    setlocale(LC_CTYPE, old.c_str());
}

}  // namespace
