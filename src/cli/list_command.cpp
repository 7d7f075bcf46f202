// The list commands of every family: -pattern, -max (directory lists) or none, one call, the
// names.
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

int namesCommand(Invocation& in, NamesFn fn, const char* what, const char* field) {
    unsigned int count = 0;
    char** names = nullptr;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok = fn(in.session.ctx(), &count, &names, &rsp);
    std::vector<std::string> items = takeStrings(names, count);
    if (finish(in, what, ok, rsp) != kOk) return kFailed;
    Record r;
    r.list(field, std::move(items));
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

int objectsOf(Invocation& in, ObjectsFn fn, const char* what) {
    unsigned int count = 0;
    char** names = nullptr;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok = fn(in.session.ctx(), in.arg(0).c_str(), &count, &names, &rsp);
    std::vector<std::string> items = takeStrings(names, count);
    if (finish(in, what, ok, rsp) != kOk) return kFailed;
    Record r;
    r.list("objects", std::move(items));
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

}  // namespace oxcli
