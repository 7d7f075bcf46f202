/*
 * Checks the syntax of object names and derives parents, last components, ancestry and the byte
 * range of names below one, all by plain byte comparison on the text.
 */
#include "policy/object_names.h"

#include "wire/directory_names.h"

namespace oxpolicy {

namespace {

bool refuse(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

}  // namespace

bool isValidObjectName(std::string_view name, std::string* why) {
    static_assert(kMaxObjectNameBytes == oxwire::kMaxNameBytes, "object names follow the directory's byte rule");
    // Checks run in order: the leading slash, the length, the directory's encoding rule, then the
    // components.
    if (name.empty() || name.front() != '/') return refuse(why, "an object name starts with \"/\"");
    if (name.size() > kMaxObjectNameBytes) return refuse(why, "the object name is longer than 1024 bytes");
    if (!oxwire::isValidDirectoryName(name)) return refuse(why, "the object name holds a control character or is not UTF-8");
    if (name.size() == 1) return true;
    std::size_t start = 1;
    // Each pass takes the text up to the next slash or the end; "/a//b" stops at the empty text
    // between its slashes, and "/a/" at the empty text after its last one.
    while (true) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view component = name.substr(start, end - start);
        if (component.empty())
            return refuse(why, "the object name has an empty component (\"//\" or a trailing \"/\")");
        if (component == "." || component == "..")
            return refuse(why, "\".\" and \"..\" are not object name components");
        if (end == name.size()) return true;
        start = end + 1;
    }
}

std::string_view parentObjectName(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    // A slash at position 0 ("/a") or no slash at all gives the root.
    return slash == 0 || slash == std::string_view::npos ? kRootObject : name.substr(0, slash);
}

std::string_view lastComponent(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool isBelow(std::string_view name, std::string_view ancestor) {
    if (ancestor == kRootObject) return name.size() > 1;
    // The ancestor must be followed by a slash, so "/ab" is not below "/a".
    return name.size() > ancestor.size() + 1 && name.substr(0, ancestor.size()) == ancestor &&
           name[ancestor.size()] == '/';
}

NameRange namesBelow(std::string_view name) {
    // '0' is the byte after '/', so [prefix "/", prefix "0") holds exactly the names below.
    if (name == kRootObject) return {"/", "0"};
    std::string base(name);
    return {base + "/", base + "0"};
}

}  // namespace oxpolicy
