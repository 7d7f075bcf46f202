// The text of a savepoint statement, shared by the backends: savepoint names come from the code,
// never from input, and are checked all the same, since they become part of the statement.
#pragma once

#include "oxmgrd/store/records.h"
#include "runtime/svc/statuses.h"

#include <string>
#include <string_view>

namespace oxmgrd {

// verb ("SAVEPOINT ", "ROLLBACK TO ", "RELEASE ") and name, which must be 1 to 32 of [a-z_].
inline std::string savepointSql(const char* verb, const char* name) {
    const std::string_view n(name);
    if (n.empty() || n.size() > 32 || n.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string_view::npos)
        throw StoreError(oxstatus::kStoreFailure, "not a savepoint name");
    return std::string(verb) + std::string(n);
}

}  // namespace oxmgrd
