// The list commands of every family: -pattern, -max, one call, the names.
#include "cli.h"

#include <oxadmin/cmdline.h>

namespace oxcli {

int listCommand(Invocation& in, ListFn fn, const char* what, const char* field) {
    const std::string* p = in.option("pattern");
    const std::string* m = in.option("max");
    unsigned int max = 0, count = 0;
    if (m && !EKBToken(m->c_str()).asUnsignedInt(max)) {
        in.out.error("not a number: " + *m);
        return kUsage;
    }
    char** items = nullptr;
    oxadmin_response rsp = nullptr;
    if (fn(in.session.ctx(), p ? p->c_str() : "*", max, &count, &items, &rsp) != OXADMIN_TRUE) {
        takeStrings(items, count);
        return finish(in, what, 0, rsp);
    }
    oxadmin_free(rsp);
    Record r;
    r.list(field, takeStrings(items, count));
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

}  // namespace oxcli
