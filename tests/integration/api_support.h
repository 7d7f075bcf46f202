// What the C API tests share: reading a call's status and taking returned lists.
#pragma once

#include <oxadmin/oxadmin.h>

#include <string>
#include <vector>

namespace oxmgrd_it {

// The first status of a call's response (0 when ok); the response is released. rsp is taken by
// reference: it is read after the call that fills it, whatever the order arguments are evaluated.
inline unsigned codeOf(oxadmin_boolean ok, oxadmin_response& rsp) {
    const unsigned code = oxadmin_response_getcode(rsp, 0);
    oxadmin_free(rsp);
    rsp = nullptr;
    return ok ? 0u : (code ? code : 0xFFFFFFFFu);
}

// A returned list as strings, released.
inline std::vector<std::string> take(unsigned count, char** items) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < count; ++i) {
        out.emplace_back(items[i]);
        oxadmin_free(items[i]);
    }
    oxadmin_free(items);
    return out;
}

}  // namespace oxmgrd_it
