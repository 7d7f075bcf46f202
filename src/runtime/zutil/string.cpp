/*
 * Wraps a std::string as UTF-8 text (ZUTF8String_6_0) or as local code-page text (ZLCString_6_0),
 * and treats a null pointer as empty text. Conversion each way goes through oxrt::localToUtf8 or
 * oxrt::utf8ToLocal. toLower decodes each non-ASCII character, lowers it with towlower_l in a
 * fixed locale and re-encodes it. The ordering methods reduce std::string::compare to -1, 0 or 1.
 */
#include <oxadmin/zutil.h>

#include "runtime/zutil/codepage.h"

#include <clocale>
#include <cstring>
#include <cwctype>
#include <functional>
#include <locale.h>
#include <strings.h>

namespace {

// Lower-casing must not depend on the caller's locale, so it runs in a private C.UTF-8 locale.
locale_t utf8Locale() {
    // Made once on first use and shared by every later call. When C.UTF-8 cannot be made, it falls
    // back to the plain C locale.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return loc;
}

// Decodes one UTF-8 character; returns its length, or 0 for an invalid sequence.
std::size_t decode(const char* p, const char* end, char32_t& cp) {
    // utf8CharLength only measures the character. The one check made here is a lone byte of 0x80
    // or more, which yields 0. Longer sequences are decoded as they stand.
    std::size_t n = oxrt::utf8CharLength(p, end);
    auto c = static_cast<unsigned char>(*p);
    if (n == 1) {
        if (c >= 0x80) return 0;
        cp = c;
        return 1;
    }
    // The mask keeps the lead byte's payload bits: n = 2 gives 0xFF >> 3 = 0x1F. For é, whose
    // bytes are C3 A9, the lead gives 0xC3 & 0x1F = 0x03. Then (0x03 << 6) | (0xA9 & 0x3F) = 0xC0
    // | 0x29 = 0xE9.
    cp = c & (0xFF >> (n + 1));
    for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
    return n;
}

// The inverse of decode, choosing the length from the size of the code point. 0xE9 is below 0x800,
// so it becomes 0xC0 | (0xE9 >> 6) = 0xC3 followed by 0x80 | (0xE9 & 0x3F) = 0xA9.
void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

ZUTF8String_6_0::ZUTF8String_6_0(const char* utf8) : text_(utf8 ? utf8 : "") {}
ZUTF8String_6_0::ZUTF8String_6_0(const char* utf8, std::size_t bytes) : text_(utf8 ? std::string(utf8, bytes) : std::string()) {}
ZUTF8String_6_0::ZUTF8String_6_0(std::string utf8) : text_(std::move(utf8)) {}
ZUTF8String_6_0::ZUTF8String_6_0(const ZLCString_6_0& local) : text_(oxrt::localToUtf8(local.str())) {}
ZUTF8String_6_0::~ZUTF8String_6_0() = default;

ZUTF8String_6_0& ZUTF8String_6_0::operator=(const char* utf8) {
    text_ = utf8 ? utf8 : "";
    return *this;
}

ZUTF8String_6_0& ZUTF8String_6_0::append(const char* utf8) {
    if (utf8) text_ += utf8;
    return *this;
}

ZUTF8String_6_0& ZUTF8String_6_0::append(const char* utf8, std::size_t bytes) {
    if (utf8) text_.append(utf8, bytes);
    return *this;
}

ZUTF8String_6_0& ZUTF8String_6_0::append(const ZUTF8String_6_0& other) {
    text_ += other.text_;
    return *this;
}

void ZUTF8String_6_0::setFromLocal(const char* local) { text_ = local ? oxrt::localToUtf8(local) : std::string(); }

// 'Q' (0x51) becomes 'q' (0x71) by adding 32, whatever the locale. A byte that decode rejects is
// copied as is, and the scan moves on by one byte. reserve is only a starting size, because a
// lowered character may take a different number of bytes.
ZUTF8String_6_0 ZUTF8String_6_0::toLower() const {
    std::string out;
    out.reserve(text_.size());
    const char* p = text_.data();
    const char* end = p + text_.size();
    while (p < end) {
        auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
            ++p;
            continue;
        }
        char32_t cp = 0;
        std::size_t n = decode(p, end, cp);
        if (n == 0) {  // invalid byte: keep it as it is
            out.push_back(*p++);
            continue;
        }
        encode(static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8Locale())), out);
        p += n;
    }
    return ZUTF8String_6_0(std::move(out));
}

ZLCString_6_0 ZUTF8String_6_0::toLocal() const { return ZLCString_6_0(*this); }

bool ZUTF8String_6_0::startsWith(std::string_view prefix) const {
    return text_.size() >= prefix.size() && std::string_view(text_).substr(0, prefix.size()) == prefix;
}

int ZUTF8String_6_0::compareIgnoreCase(const ZUTF8String_6_0& other) const {
    // Lowers both sides in full first, which builds two new strings per call, and then orders
    // their bytes.
    return sign(toLower().text_.compare(other.toLower().text_));
}

// Hashes the bytes unchanged. Strings equal under compare hash alike, but strings equal only under
// compareIgnoreCase may not.
unsigned long ZUTF8String_6_0::hash() const { return static_cast<unsigned long>(std::hash<std::string>{}(text_)); }

int ZUTF8String_6_0::compare(const ZObject_6_0& other) const {
    // Only another ZUTF8String_6_0 is compared by its text; any other object goes to
    // ZObject_6_0::compare.
    if (auto* s = dynamic_cast<const ZUTF8String_6_0*>(&other)) return sign(text_.compare(s->text_));
    return ZObject_6_0::compare(other);
}

ZObject_6_0* ZUTF8String_6_0::clone() const { return new ZUTF8String_6_0(*this); }

bool ZUTF8String_6_0::equals(const ZObject_6_0& other) const { return compare(other) == 0; }

ZLCString_6_0::ZLCString_6_0(const char* local) : text_(local ? local : "") {}
ZLCString_6_0::ZLCString_6_0(const char* local, std::size_t bytes) : text_(local ? std::string(local, bytes) : std::string()) {}
ZLCString_6_0::ZLCString_6_0(const ZUTF8String_6_0& utf8) : text_(oxrt::utf8ToLocal(utf8.str())) {}
ZLCString_6_0::~ZLCString_6_0() = default;

unsigned long ZLCString_6_0::hash() const { return static_cast<unsigned long>(std::hash<std::string>{}(text_)); }

int ZLCString_6_0::compare(const ZObject_6_0& other) const {
    if (auto* s = dynamic_cast<const ZLCString_6_0*>(&other)) return sign(text_.compare(s->text_));
    return ZObject_6_0::compare(other);
}

ZObject_6_0* ZLCString_6_0::clone() const { return new ZLCString_6_0(*this); }
