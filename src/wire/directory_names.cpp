/*
 * Checks a directory name one UTF-8 code point at a time, and turns a listing pattern into a LIKE
 * pattern by mapping '*' to '%' and escaping LIKE's special characters with '\'.
 */
#include "wire/directory_names.h"

#include "runtime/zutil/utf8.h"

namespace oxwire {

bool isValidDirectoryName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        const std::size_t len = oxrt::decodeUtf8(name, i, cp);
        // A length of 0 is taken as a failed decode. Below 0x20 is C0, and 0x7F..0x9F covers DEL
        // and C1.
        if (len == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
        i += len;
    }
    return true;
}

std::string likePattern(std::string_view pattern) {
    if (pattern.empty()) return "%";
    std::string out;
    out.reserve(pattern.size() + 8);
    for (char c : pattern) {
        if (c == '*') {
            out += '%';
        } else {
            // For example, "a_*" becomes "a\_%".
            if (c == '%' || c == '_' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out;
}

}  // namespace oxwire
