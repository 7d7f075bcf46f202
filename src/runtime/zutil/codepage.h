// Conversion between UTF-8 and the process's local code page (the codeset of the current
// LC_CTYPE locale, as nl_langinfo(CODESET) names it).
//
// The rule for text that cannot be converted, in either direction: every character that has no
// equivalent in the target code set, and every invalid sequence in the source, becomes one '?'.
// Conversion therefore always succeeds, never reads past the given bytes, and never throws.
#pragma once

#include <string>
#include <string_view>

namespace oxrt {

std::string localToUtf8(std::string_view local);
std::string utf8ToLocal(std::string_view utf8);

// The local codeset name, e.g. "UTF-8" or "ISO-8859-1".
std::string localCodeset();

// Length in bytes of the UTF-8 character starting at p (1 for an invalid or truncated lead byte,
// never more than the bytes left).
std::size_t utf8CharLength(const char* p, const char* end);

}  // namespace oxrt
