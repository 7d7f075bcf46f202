// What the C API tests share: reading a call's status, taking returned lists, logging in and out.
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

// A UTF-8 context for user on the server of rvConf, logged in to domain (NULL: the configured
// one); NULL with the login's status in status when it fails.
inline oxadmin_context openContext(const std::string& rvConf, const std::string& user, const std::string& password,
                                   const char* domain, unsigned& status) {
    oxadmin_context ctx = nullptr;
    oxadmin_response rsp = nullptr;
    status = codeOf(oxadmin_context_create3(user.c_str(), password.c_str(), domain, "UTF8", nullptr, 0, nullptr,
                                            nullptr, rvConf.c_str(), &ctx, &rsp),
                    rsp);
    return ctx;
}

// Logs ctx out and releases it (NULL is ignored).
inline void closeContext(oxadmin_context ctx) {
    if (!ctx) return;
    oxadmin_response rsp = nullptr;
    oxadmin_context_delete(ctx, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(ctx);
}

}  // namespace oxmgrd_it
