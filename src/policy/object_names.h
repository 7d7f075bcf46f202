// Names of protected objects: paths from the root "/" of one tree, "/Space/dir/leaf". Names
// compare byte for byte; there is no resolution of "." or "..", which are refused as components
// so that a name never seems to mean another one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace oxpolicy {

inline constexpr std::size_t kMaxObjectNameBytes = 1024;
inline constexpr std::string_view kRootObject = "/";

// "/" or "/" followed by components separated by single slashes (no empty component, no trailing
// slash, none "." or ".."), at most kMaxObjectNameBytes of UTF-8 without control characters.
// When not, *why (if given) says what is wrong.
bool isValidObjectName(std::string_view name, std::string* why = nullptr);

// The parent of a valid name other than "/": "/a/b" -> "/a", "/a" -> "/".
std::string_view parentObjectName(std::string_view name);

// The last component: "/a/b" -> "b"; "/" -> "".
std::string_view lastComponent(std::string_view name);

// Whether name is below ancestor (not ancestor itself); both valid names.
bool isBelow(std::string_view name, std::string_view ancestor);

// The bounds of the names strictly below a valid name in byte order: every such name n has
// low < n < high. For "/" every other name; for "/a" the range ("/a/", "/a0").
struct NameRange {
    std::string low, high;
};
NameRange namesBelow(std::string_view name);

}  // namespace oxpolicy
