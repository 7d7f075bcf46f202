/*
 * Accepts 1 to 64 ASCII letters, digits, '.', '_', '-' or '@', not starting with '.' or '-';
 * "a.b@c" passes, ".x" and "x/y" fail.
 */
#include "oxmgrd/data_dir.h"

namespace oxmgrd {

bool isValidName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.' || name[0] == '-') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-' || c == '@';
        if (!ok) return false;
    }
    return true;
}

}  // namespace oxmgrd
