// user unlock, and the lockout fields of user show. The library has no call for an account's
// login state; the management server answers it through its "user lockout" and "user unlock"
// tasks, as it answers the server list.
#include "cli.h"

#include "runtime/zutil/utc_time.h"

#include <oxadmin/azn.h>

namespace oxcli {

namespace {

// The management server that answers the command (the empty server name).
constexpr const char* kAnsweringServer = "";

bool numberOf(azn_attrlist_h_t list, const char* name, unsigned long& value) {
    return azn_attrlist_get_entry_ulong_value(list, name, 0, &value) == 0;
}

int unlock(Invocation& in) {
    unsigned int count = 0;
    char** results = nullptr;
    oxadmin_response rsp = nullptr;
    const std::string task = "user unlock " + in.arg(0);
    const oxadmin_boolean ok = oxadmin_server_performtask(in.session.ctx(), kAnsweringServer, task.c_str(), nullptr,
                                                          nullptr, &count, &results, &rsp);
    std::vector<std::string> lines = takeStrings(results, count);
    if (ok != OXADMIN_TRUE) {
        std::string why = "user unlock";
        for (const std::string& line : lines) why += (why == "user unlock" ? " (" : "; ") + line;
        if (!lines.empty()) why += ")";
        return finish(in, why.c_str(), ok, rsp);
    }
    oxadmin_free(rsp);
    Record r;
    r.list("results", std::move(lines));
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

const CommandSpec kLockout[] = {
    {"user unlock <user-id>",
     "Ends a user's lockout after failed logins and clears the count; the account stays enabled or\n"
     "disabled as it was.",
     unlock, kNeedsLogin},
};

}  // namespace

void addLockState(Invocation& in, Record& r, const std::string& userId) {
    azn_attrlist_h_t out = 0;
    if (azn_attrlist_create(&out) != 0) return;
    unsigned int count = 0;
    char** results = nullptr;
    oxadmin_response rsp = nullptr;
    const std::string task = "user lockout " + userId;
    const oxadmin_boolean ok = oxadmin_server_performtask(in.session.ctx(), kAnsweringServer, task.c_str(), nullptr,
                                                          &out, &count, &results, &rsp);
    takeStrings(results, count);
    oxadmin_free(rsp);
    unsigned long locked = 0, until = 0, failed = 0;
    // A server that does not answer the task shows the user without these fields.
    if (ok == OXADMIN_TRUE && numberOf(out, "locked", locked) && numberOf(out, "failedlogins", failed)) {
        r.flag("locked", locked != 0);
        if (locked == 0)
            r.null("locked until", "-");
        else if (numberOf(out, "lockeduntil", until) && until != 0)
            r.text("locked until", oxrt::utcTime(until));
        else
            r.null("locked until", "until unlocked");
        r.number("failed logins", failed);
    }
    azn_attrlist_delete(&out);
}

std::span<const CommandSpec> lockoutCommands() { return kLockout; }

}  // namespace oxcli
