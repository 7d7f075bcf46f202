// What the C API tests share: reading a call's status, taking returned lists, logging in and out.
#pragma once

#include <oxadmin/azn.h>
#include <oxadmin/oxadmin.h>

#include <initializer_list>
#include <map>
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

// What a task of the management server itself answered: its status (0 when ok), its result
// lines and the number attributes asked for that it returned.
struct TaskResult {
    unsigned status = 0;
    std::vector<std::string> lines;
    std::map<std::string, unsigned long> numbers;
    // ~0 when the task did not return it.
    unsigned long number(const char* name) const {
        auto it = numbers.find(name);
        return it == numbers.end() ? ~0ul : it->second;
    }
};

inline TaskResult serverTask(oxadmin_context ctx, const std::string& text, std::initializer_list<const char*> numbers) {
    TaskResult t;
    azn_attrlist_h_t out = 0;
    azn_attrlist_create(&out);
    unsigned count = 0;
    char** results = nullptr;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok = oxadmin_server_performtask(ctx, "", text.c_str(), nullptr, &out, &count, &results, &rsp);
    t.status = ok ? 0u : oxadmin_response_getcode(rsp, 1);
    oxadmin_free(rsp);
    t.lines = take(count, results);
    for (const char* name : numbers) {
        unsigned long v = 0;
        if (azn_attrlist_get_entry_ulong_value(out, name, 0, &v) == 0) t.numbers[name] = v;
    }
    azn_attrlist_delete(&out);
    return t;
}

}  // namespace oxmgrd_it
