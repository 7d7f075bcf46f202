// The short names that stand for the product's own configuration files.
#pragma once

#include <string>

namespace oxcfg {

// "rv.conf", "oxmgrd.conf", "oxacld.conf" and "rvproxy.conf" (exactly) become the installation's
// paths of those files; any other name comes back unchanged.
std::string mapShortFileName(const std::string& name);

}  // namespace oxcfg
