#include "cmdline/utf8_chars.h"

#include "runtime/zutil/codepage.h"

namespace oxcmd {
namespace {

// The code point of the valid UTF-8 character of n bytes at p.
char32_t decode(const char* p, std::size_t n) {
    auto lead = static_cast<unsigned char>(*p);
    if (n == 1) return lead;
    char32_t cp = lead & (0xFFu >> (n + 1));
    for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3Fu);
    return cp;
}

bool isSpace(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::size_t charLength(const char* p, const char* end) { return oxrt::utf8CharLength(p, end); }

std::size_t spaceLength(const char* p, const char* end) {
    if (p >= end) return 0;
    std::size_t n = oxrt::utf8CharLength(p, end);
    // An invalid byte (length 1 but not ASCII) is never white space.
    if (n == 1 && static_cast<unsigned char>(*p) >= 0x80) return 0;
    return isSpace(decode(p, n)) ? n : 0;
}

bool containsSpace(std::string_view text) {
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end; p += charLength(p, end))
        if (spaceLength(p, end)) return true;
    return false;
}

}  // namespace oxcmd
