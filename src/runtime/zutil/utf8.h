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
// bytes there are not one, or i is at the end.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& cp);

inline std::size_t decodeUtf8(std::string_view text, std::size_t i) {
    char32_t cp = 0;
    return decodeUtf8(text, i, cp);
}

bool isWellFormedUtf8(std::string_view text);

}  // namespace oxrt
