// EKBToken: numbers, port ranges and relative times.
#include <oxadmin/cmdline_token.h>

#include "cmdline/text_scan.h"

#include <cstdint>

namespace {

// Top of the range accepted by asUnsigned32 and asUnsignedInt.
constexpr unsigned long kMaxUnsigned32 = UINT32_MAX;
// Top of each port in asPortRange; the bottom is 1, so port 0 is refused.
constexpr unsigned long kMaxPort = 65535;

// Reads "n" (at most max) followed by the separator sep, or by the end when sep is 0.
bool readField(const char*& p, unsigned long max, char sep, unsigned long& value) {
    // The separator test follows readDecimal, so "12x" fails with sep 0: the byte after the digits
    // is 'x', not the end.
    if (!oxcmd::readDecimal(p, max, value)) return false;
    if (*p != sep) return false;
    // A zero separator is the string's end and is not stepped over, so p stays on the terminator.
    if (sep) ++p;
    return true;
}

}  // namespace

// Only the leading digits are read; any text after them is ignored, unlike asUnsignedInt, which
// needs the whole text to be the number.
unsigned int EKBToken::asUnsigned32() const {
    const char* p = text_.c_str();
    unsigned long value = 0;
    if (oxcmd::readDecimal(p, kMaxUnsigned32, value)) return static_cast<unsigned int>(value);
    // No digits gives 0; too many saturates.
    return *text_.c_str() >= '0' && *text_.c_str() <= '9' ? UINT32_MAX : 0;
}

int EKBToken::asUnsignedInt(unsigned int& out) const {
    out = 0;
    const char* p = text_.c_str();
    unsigned long value = 0;
    // A zero separator makes the whole text the number: "42" gives 42 and 1, while "42 " or ""
    // gives 0.
    if (!readField(p, kMaxUnsigned32, '\0', value)) return 0;
    out = static_cast<unsigned int>(value);
    return 1;
}

// Only checks the text, returning 1 or 0 without the ports: "80" and " 1024 - 2048 " pass; "0",
// "90-80" and "80-" fail.
int EKBToken::asPortRange() const {
    const char* p = oxcmd::skipBlanks(text_.c_str());
    unsigned long first = 0;
    unsigned long last = 0;
    if (!oxcmd::readDecimal(p, kMaxPort, first) || first < 1) return 0;
    p = oxcmd::skipBlanks(p);
    // A single port with nothing after it is a valid range.
    if (*p == '\0') return 1;
    if (*p != '-') return 0;
    p = oxcmd::skipBlanks(p + 1);
    if (!oxcmd::readDecimal(p, kMaxPort, last) || last < first) return 0;
    // Blanks may follow the second port, but nothing else may.
    return *oxcmd::skipBlanks(p) == '\0';
}

// Reads "d-hh:mm:ss" with days up to 999; "1-02:03:04" gives 86400 + 7200 + 180 + 4 = 93784.
int EKBToken::asRelativeTime(unsigned int& out) const {
    out = 0;
    const char* p = text_.c_str();
    unsigned long d = 0, h = 0, m = 0, s = 0;
    if (!readField(p, 999, '-', d) || !readField(p, 23, ':', h) || !readField(p, 59, ':', m) ||
        !readField(p, 59, '\0', s))
        return 0;
    // The largest input, 999-23:59:59, is 86399999 seconds, well inside unsigned int.
    out = static_cast<unsigned int>(d * 86400 + h * 3600 + m * 60 + s);
    return 1;
}

ZUTF8String_6_0 EKBToken::formatUnsignedInt(unsigned int n) { return oxcmd::printfText("%u", n); }

ZUTF8String_6_0 EKBToken::formatRelativeTime(unsigned int n) {
    // Fields are not zero-padded: 93784 prints as "1-2:3:4".
    return oxcmd::printfText("%u-%u:%u:%u", n / 86400, n % 86400 / 3600, n % 3600 / 60, n % 60);
}
