// Percent coding of values that travel in words split at spaces (the server's audit task and the
// lines it answers with). Header-only: oxmgrd writes and reads them, and so does the oxadmin tool,
// which links only the library's exported interface.
#pragma once

#include <optional>
#include <string>

namespace oxrt {

// The text with every space, '%', control character and byte past ASCII written as %XX (upper-
// case hex); every other byte stands for itself.
inline std::string percentEncoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// The bytes of an encoded text (hex digits of either case); nullopt when a '%' is not followed by
// two hex digits.
inline std::optional<std::string> percentDecoded(const std::string& text) {
    auto hex = [](char c) -> int {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace oxrt
