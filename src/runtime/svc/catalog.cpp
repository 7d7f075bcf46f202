#include "runtime/svc/catalog.h"

#include "runtime/svc/statuses.h"
#include "runtime/zutil/codepage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

#define OX_CATALOG_ENTRY(name, code, text) {code, text},
constexpr ox_catalog_entry kEntries[] = {OX_STATUSES(OX_CATALOG_ENTRY)};
#undef OX_CATALOG_ENTRY
constexpr std::size_t kEntryCount = std::size(kEntries);

// find() searches by halves: the table must rise strictly, which also rules out a code defined twice.
constexpr bool strictlyRising() {
    for (std::size_t i = 1; i < kEntryCount; ++i)
        if (kEntries[i - 1].code >= kEntries[i].code) return false;
    return true;
}
static_assert(strictlyRising(), "OX_STATUSES must be ordered by code, each code once");

const ox_catalog_entry* find(std::uint32_t code) {
    std::size_t n = 0;
    const ox_catalog_entry* all = ox_catalog_entries(&n);
    const ox_catalog_entry* it =
        std::lower_bound(all, all + n, code, [](const ox_catalog_entry& e, std::uint32_t c) { return e.code < c; });
    return it != all + n && it->code == code ? it : nullptr;
}

std::string vformat(const char* fmt, va_list args) {
    char small[512];
    va_list copy;
    va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return fmt;
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, args);
#pragma GCC diagnostic pop
    big.resize(static_cast<std::size_t>(n));
    return big;
}

}  // namespace

const ox_catalog_entry* ox_catalog_entries(std::size_t* count) {
    *count = kEntryCount;
    return kEntries;
}

void oxmsg_init(const char*) {}

std::string ox_i18n_msg_utf8(std::uint32_t code) {
    if (const ox_catalog_entry* e = find(code)) return e->text;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Unknown status code 0x%08X.", code);
    return buf;
}

std::string ox_i18n_msg(std::uint32_t code) { return oxrt::utf8ToLocal(ox_i18n_msg_utf8(code)); }

std::string ox_format_conversions(const char* fmt) {
    // One letter per argument, by the type it is read as: s text, i int, l long, L long long,
    // z size, d double, p pointer. Flags, widths and the exact integer conversion do not matter.
    std::string out;
    if (!fmt) return out;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        ++p;
        while (*p && std::strchr("-+ #0123456789.", *p)) ++p;
        if (*p == '*') return "?";  // a width taken from the arguments: never matched
        int longs = 0;
        bool size = false;
        while (*p && std::strchr("hlLqjzt", *p)) {
            if (*p == 'l') ++longs;
            if (*p == 'L' || *p == 'q' || *p == 'j') longs = 2;
            if (*p == 'z' || *p == 't') size = true;
            ++p;
        }
        if (!*p) break;
        char c = *p;
        if (c == 's') out.push_back('s');
        else if (std::strchr("diouxXc", c)) out.push_back(size ? 'z' : longs == 0 ? 'i' : longs == 1 ? 'l' : 'L');
        else if (std::strchr("feEgGaA", c)) out.push_back('d');
        else if (c == 'p') out.push_back('p');
        else return "?";  // %n and anything unknown are never used as a format
    }
    return out;
}

std::string ox_i18n_msg_args(std::uint32_t code) { return ox_format_conversions(ox_i18n_msg_utf8(code).c_str()); }

std::string ox_i18n_vformat(std::uint32_t code, const char* argfmt, va_list args) {
    std::string text = ox_i18n_msg_utf8(code);
    const std::string want = ox_format_conversions(text.c_str());
    const std::string given = ox_format_conversions(argfmt);
    if (want == given && want.find('?') == std::string::npos) return vformat(text.c_str(), args);
    // Mismatch: never let the text consume arguments it was not given.
    std::string safe;
    for (char c : text) safe += c == '%' ? std::string("%%") : std::string(1, c);
    if (argfmt && *argfmt) safe += std::string(" (") + argfmt + ")";
    return vformat(safe.c_str(), args);
}

std::string ox_i18n_format(std::uint32_t code, const char* argfmt, ...) {
    va_list args;
    va_start(args, argfmt);
    std::string s = ox_i18n_vformat(code, argfmt, args);
    va_end(args);
    return s;
}

std::string rv_sprintf_utf8(std::uint32_t code, const char* name) {
    return ox_i18n_format(code, "%s", name ? name : "NULL");
}
