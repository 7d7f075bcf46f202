// UTF-8 character tests of the tokenizer. Both work on [p, end) and never read past end.
#pragma once

#include <cstddef>
#include <string_view>

namespace oxcmd {

// Bytes of the character at p: at least 1 before end (an invalid byte counts as one character),
// 0 at end.
std::size_t charLength(const char* p, const char* end);

// Bytes of the white-space character at p (ASCII blanks and the Unicode space separators), 0 when
// p is not at white space or at end.
std::size_t spaceLength(const char* p, const char* end);

bool containsSpace(std::string_view text);

}  // namespace oxcmd
