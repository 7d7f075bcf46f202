/*
 * Bounded text helpers: blank tests, a decimal reader with an upper limit, lookups that turn word
 * lists into bit masks and back through parallel name and mask tables, and printf into a
 * std::string.
 */
#include "cmdline/text_scan.h"

#include <cstdarg>
#include <cstdio>

namespace oxcmd {

// Space plus tab, newline, vertical tab, form feed and carriage return (9 to 13).
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

bool readDecimal(const char*& p, unsigned long max, unsigned long& value) {
    if (*p < '0' || *p > '9') return false;
    unsigned long v = 0;
    bool tooLarge = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned long digit = static_cast<unsigned long>(*p - '0');
        // Checks before multiplying so v never wraps. With max 255 and v 25, digit 6 fails since
        // 25 > (255-6)/10 = 24, while digit 5 passes since 25 > 25 is false, giving 255. digit >
        // max keeps max - digit from underflowing.
        if (tooLarge || digit > max || v > (max - digit) / 10) {
            tooLarge = true;  // keep stepping so that p still ends past the number
            continue;
        }
        v = v * 10 + digit;
    }
    // value is written even when the number was too large.
    value = v;
    return !tooLarge;
}

int findWord(std::string_view word, const char* const names[], std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (word == names[i]) return static_cast<int>(i);
    return -1;
}

bool wordsToMask(std::string_view text, const char* const names[], const unsigned int masks[], std::size_t count,
                 std::size_t maxWords, std::size_t maxWordBytes, unsigned int& mask) {
    auto separator = [](char c) { return c == ',' || isBlank(c); };
    unsigned int result = 0;
    std::size_t words = 0;
    std::size_t i = 0;
    // Words past maxWords are never read, and mask is set only on success: "mon, wed" with the day
    // tables gives 0x2 | 0x8 = 0xA.
    while (words < maxWords) {
        while (i < text.size() && separator(text[i])) ++i;
        if (i == text.size()) break;
        std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        std::string_view word = text.substr(start, i - start);
        if (word.size() > maxWordBytes) return false;
        int found = findWord(word, names, count);
        if (found < 0) return false;
        result |= masks[found];
        ++words;
    }
    if (words == 0) return false;
    mask = result;
    return true;
}

std::string maskToWords(unsigned int mask, const char* const names[], const unsigned int masks[], std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (!(mask & masks[i])) continue;
        if (!out.empty()) out += ", ";
        out += names[i];
    }
    return out;
}

std::string printfText(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The first vsnprintf consumes args, so the copy feeds the second. The extra byte holds the
    // NUL before it is trimmed. A zero or negative count gives an empty string.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return out;
}

}  // namespace oxcmd
