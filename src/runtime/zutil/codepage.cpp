/*
 * Converts text between UTF-8 and the locale's codeset with iconv, replacing each unconvertible or
 * invalid character by '?'. The public conversions skip iconv when the locale is already UTF-8 and
 * the input is well formed. Otherwise they run convert, which uses utf8CharLength to step over a
 * bad UTF-8 sequence as one unit.
 */
#include "runtime/zutil/codepage.h"

#include "runtime/zutil/utf8.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <iconv.h>
#include <langinfo.h>

namespace oxrt {
namespace {

bool isUtf8Name(const char* cs) {
    return strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "UTF8") == 0;
}

// One iconv pass; unconvertible or invalid input characters become '?' in the output.
std::string convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Unknown codeset: keep ASCII, replace the rest.
        std::string out(in);
        for (char& c : out)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        return out;
    }
    std::string out;
    out.reserve(in.size() + 8);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buf[512];
    while (left > 0) {
        char* dst = buf;
        std::size_t room = sizeof buf;
        std::size_t rc = iconv(cd, &src, &left, &dst, &room);
        // Output produced before an error is kept, and on E2BIG the buffer has just been drained,
        // so the loop simply resumes.
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ (no equivalent or bad sequence) or EINVAL (truncated at the end): write '?'
        // and step over one source character.
        std::size_t skip = 1;
        // For UTF-8 input a whole character is skipped, so an unconvertible three-byte character
        // gives one '?'; other source codesets step one byte at a time.
        if (isUtf8Name(from)) skip = utf8CharLength(src, src + left);
        out.push_back('?');
        src += skip;
        left -= skip;
    }
    char* dst = buf;
    std::size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);  // flush any shift state
    out.append(buf, static_cast<std::size_t>(dst - buf));
    iconv_close(cd);
    return out;
}

}  // namespace

std::string localCodeset() {
    const char* cs = nl_langinfo(CODESET);
    return cs && *cs ? cs : "ANSI_X3.4-1968";
}

std::size_t utf8CharLength(const char* p, const char* end) {
    if (p >= end) return 0;
    auto c = static_cast<unsigned char>(*p);
    // A lead of 0xE2 announces three bytes, and the result is 3 only if two continuation bytes of
    // the form 10xxxxxx follow before end; otherwise it is 1.
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (n == 1) return 1;
    // 0xC0 and 0xC1 can only start overlong forms, and leads above 0xF4 exceed U+10FFFF, so each
    // counts as a single invalid byte.
    if (c == 0xC0 || c == 0xC1 || c > 0xF4) return 1;
    if (static_cast<std::size_t>(end - p) < n) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
}

std::string localToUtf8(std::string_view local) {
    std::string cs = localCodeset();
    // Ill-formed input in a UTF-8 locale still goes through iconv, so its bad sequences become
    // '?'.
    if (isUtf8Name(cs.c_str()) && isWellFormedUtf8(local)) return std::string(local);
    return convert(local, "UTF-8", cs.c_str());
}

std::string utf8ToLocal(std::string_view utf8) {
    std::string cs = localCodeset();
    if (isUtf8Name(cs.c_str()) && isWellFormedUtf8(utf8)) return std::string(utf8);
    return convert(utf8, cs.c_str(), "UTF-8");
}

}  // namespace oxrt
