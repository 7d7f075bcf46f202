/*
 * Steps through text with decodeUtf8. The first undecodable sequence fails the whole check, and
 * empty text passes.
 */
#include "runtime/zutil/utf8.h"

namespace oxrt {

bool isWellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = decodeUtf8(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace oxrt
