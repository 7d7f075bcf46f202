// Well-formed UTF-8: the one check of it for names, rule texts and code-page conversion.
//
// Well-formed is strict: a lead byte with the right number of continuation bytes, nothing cut
// short, no overlong form, no surrogate (U+D800..U+DFFF) and nothing above U+10FFFF. (The
// tokenizer's utf8CharLength in codepage.h only steps over characters; it checks none of this.)
#pragma once

#include <cstddef>
#include <string_view>

namespace oxrt {

// The length (1 to 4) of the well-formed character at text[i], its code point in cp; 0 when the
// bytes there are not one, or i is at the end. Inline: name checks call it once a character on
// the access decisions' path.
inline std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    if (i >= text.size()) return 0;
    const auto b0 = static_cast<unsigned char>(text[i]);
    const std::size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || len > text.size() - i) return 0;
    char32_t v = len == 1 ? b0 : len == 2 ? (b0 & 0x1Fu) : len == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b & 0x3Fu);
    }
    static constexpr char32_t kMinOf[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMinOf[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    cp = v;
    return len;
}

inline std::size_t decodeUtf8(std::string_view text, std::size_t i) {
    char32_t cp = 0;
    return decodeUtf8(text, i, cp);
}

bool isWellFormedUtf8(std::string_view text);

}  // namespace oxrt
