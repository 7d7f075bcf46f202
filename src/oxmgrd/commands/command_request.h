// Reading a command's request: the attributes travel without a scope, and a missing attribute
// reads as empty (the catalogue's optional attributes are left out when the sender has none).
#pragma once

#include "runtime/names/rvobject.h"

#include <string>
#include <vector>

namespace oxmgrd {

inline std::string textOf(const RVObject& request, const char* name) {
    return request.getStringValue(name).str();
}

inline std::vector<std::string> textsOf(const RVObject& request, const char* name) {
    std::vector<std::string> out;
    const std::size_t n = request.length(name);
    for (std::size_t i = 0; i < n; ++i) out.push_back(request.getStringValue(name, i).str());
    return out;
}

inline void addTexts(RVObject& out, const char* name, const std::vector<std::string>& values) {
    for (const std::string& v : values) out.addStringValue(name, v.c_str());
}

}  // namespace oxmgrd
