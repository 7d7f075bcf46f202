// Permission strings, what an ACL entry grants: letters naming actions of the primary action
// group, then any number of segments "[group]letters" naming actions of other groups, as in
// "Trx[Printing]pq". The syntax is checked here; whether each action exists is the store's to say.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oxpolicy {

inline constexpr const char* kPrimaryActionGroup = "primary";

// Longest permission string (bytes).
inline constexpr std::size_t kMaxPermissionBytes = 1024;

struct PermissionSegment {
    std::string group;    // kPrimaryActionGroup for the leading letters
    std::string letters;  // ASCII letters, as written (repeats included)
};

// The segments of text (the leading one always, even when it has no letters); nullopt with the
// reason in *why when text is not a permission string.
std::optional<std::vector<PermissionSegment>> parsePermissions(std::string_view text, std::string* why);

// An action id: one ASCII letter (case counts: "r" and "R" are two actions).
bool isActionLetter(std::string_view id);

// An action group name: a directory name without '[' or ']' (which delimit it in permissions).
bool isValidActionGroupName(std::string_view name);

}  // namespace oxpolicy
