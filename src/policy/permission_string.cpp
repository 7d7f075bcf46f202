/*
 * Splits permission strings into action-group segments, checking syntax only: letters are added to
 * the current segment, and each bracketed group name opens a new one.
 */
#include "policy/permission_string.h"

#include "wire/directory_names.h"

namespace oxpolicy {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool isActionLetter(std::string_view id) { return id.size() == 1 && isAsciiLetter(id[0]); }

bool isValidActionGroupName(std::string_view name) {
    return oxwire::isValidDirectoryName(name) && name.find_first_of("[]") == std::string_view::npos;
}

std::optional<std::vector<PermissionSegment>> parsePermissions(std::string_view text, std::string* why) {
    auto fail = [why](std::string reason) -> std::optional<std::vector<PermissionSegment>> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (text.size() > kMaxPermissionBytes)
        return fail("longer than " + std::to_string(kMaxPermissionBytes) + " bytes");
    // The primary segment exists from the start, so "" gives one empty segment and "[G]x" gives an
    // empty primary segment and then G with "x".
    std::vector<PermissionSegment> out{{kPrimaryActionGroup, {}}};
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (isAsciiLetter(c)) {
            out.back().letters += c;
            ++i;
            continue;
        }
        // Positions in messages are 1-based; i + 2 below is the first character of the group name.
        if (c != '[') return fail("character " + std::to_string(i + 1) + " is neither a letter nor '['");
        const std::size_t close = text.find(']', i + 1);
        if (close == std::string_view::npos) return fail("'[' at character " + std::to_string(i + 1) + " is not closed");
        const std::string_view group = text.substr(i + 1, close - i - 1);
        // Because the search stops at the first ']', a name like "a[b" from "[a[b]" is refused
        // here.
        if (!isValidActionGroupName(group))
            return fail("the action group name at character " + std::to_string(i + 2) + " is not valid");
        out.push_back({std::string(group), {}});
        i = close + 1;
    }
    return out;
}

}  // namespace oxpolicy
