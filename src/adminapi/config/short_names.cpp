/*
 * Resolves a short configuration file name through a fixed table, passing the matched path through
 * rv_get_path; the match is exact and case-sensitive.
 */
#include "adminapi/config/short_names.h"

#include "runtime/svc/paths.h"

namespace oxcfg {

std::string mapShortFileName(const std::string& name) {
    // "rvproxy.conf" stands for a file named differently, rvmgrproxyd.conf.
    static constexpr const char* kNames[][2] = {{"rv.conf", "/opt/Ravelin/etc/rv.conf"},
                                                {"oxmgrd.conf", "/opt/Ravelin/etc/oxmgrd.conf"},
                                                {"oxacld.conf", "/opt/Ravelin/etc/oxacld.conf"},
                                                {"rvproxy.conf", "/opt/Ravelin/etc/rvmgrproxyd.conf"}};
    for (const auto& n : kNames)
        if (name == n[0]) return rv_get_path(n[1]);
    return name;
}

}  // namespace oxcfg
