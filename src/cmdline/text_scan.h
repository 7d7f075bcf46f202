// Small, bounded readers and writers behind the token conversions. Readers take NUL-terminated
// or sized text and never read past it; none of them uses a fixed buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace oxcmd {

// ASCII white space, as the C library's scanf sees it.
bool isBlank(char c);
const char* skipBlanks(const char* p);

// Reads one or more decimal digits at p (no sign, no blanks) and moves p past them. Fails when
// there is no digit or the value exceeds max.
bool readDecimal(const char*& p, unsigned long max, unsigned long& value);

// Index of word in names, or -1.
int findWord(std::string_view word, const char* const names[], std::size_t count);

// ORs the masks of the words of text, separated by blanks or commas; reads at most maxWords words
// and ignores the rest. Fails on a word not in names, a word longer than maxWordBytes, or no word.
bool wordsToMask(std::string_view text, const char* const names[], const unsigned int masks[], std::size_t count,
                 std::size_t maxWords, std::size_t maxWordBytes, unsigned int& mask);

// The names whose masks are set in mask, in table order, joined by ", ".
std::string maskToWords(unsigned int mask, const char* const names[], const unsigned int masks[], std::size_t count);

// printf into a string.
std::string printfText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace oxcmd
