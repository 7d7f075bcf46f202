/*
 * Resolves installation paths: the root comes from a nonempty RAVELIN_ROOT or the build's prefix,
 * with trailing slashes trimmed except for a lone "/".
 */
#include "runtime/svc/paths.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr const char kPrefix[] = "/opt/Ravelin";
}

std::string rv_install_root() {
    const char* env = std::getenv("RAVELIN_ROOT");
    std::string root = env && *env ? env : OXADMIN_INSTALL_ROOT;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::string rv_get_path(const char* path) {
    if (!path) return {};
    const std::size_t n = sizeof kPrefix - 1;
    // Only a whole leading component is mapped: "/opt/Ravelinx" comes back unchanged.
    if (std::strncmp(path, kPrefix, n) != 0 || (path[n] != '\0' && path[n] != '/')) return path;
    return rv_install_root() + (path + n);
}
