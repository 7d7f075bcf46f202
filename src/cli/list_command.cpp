// The list commands of every family: -pattern, -max and -all (directory lists) or none, one call
// (or one a page), the names.
#include "cli.h"
#include "runtime/svc/statuses.h"

#include <oxadmin/cmdline.h>

#include <iostream>

namespace oxcli {

namespace {

// A pattern followed by this and the last name of a page asks the server for the next page.
constexpr char kContinuationMark = '\x1F';

bool wasCut(oxadmin_response rsp) {
    for (unsigned int i = 0, n = oxadmin_response_getcount(rsp); i < n; ++i)
        if (oxadmin_response_getcode(rsp, static_cast<int>(i)) == oxstatus::kListCut) return true;
    return false;
}

}  // namespace

int listCommand(Invocation& in, ListFn fn, const char* what, const char* field) {
    const std::string* p = in.option("pattern");
    const std::string* m = in.option("max");
    const bool all = in.hasOption("all");
    unsigned int max = 0;
    if (m && !EKBToken(m->c_str()).asUnsignedInt(max)) {
        in.out.error("not a number: " + *m);
        return kUsage;
    }
    const std::string pattern = p ? *p : "*";
    std::string request = pattern;
    std::vector<std::string> names;
    bool cut = false;
    for (;;) {
        unsigned int count = 0;
        char** items = nullptr;
        oxadmin_response rsp = nullptr;
        if (fn(in.session.ctx(), request.c_str(), max, &count, &items, &rsp) != OXADMIN_TRUE) {
            takeStrings(items, count);
            return finish(in, what, 0, rsp);
        }
        std::vector<std::string> page = takeStrings(items, count);
        cut = wasCut(rsp);
        oxadmin_free(rsp);
        names.insert(names.end(), page.begin(), page.end());
        if (!cut || !all || page.empty()) break;
        // With -all, -max is the size of a page. A name the local code page cannot show comes
        // back altered and would not continue the listing: stop there, cut, rather than loop.
        const std::string next = pattern + kContinuationMark + page.back();
        if (next == request) break;
        request = next;
    }
    Record r;
    r.list(field, std::move(names));
    r.flag("truncated", cut);
    r.setBare(true);
    const std::size_t shown = r.fields().front().items.size();
    in.out.print(r);
    if (cut && !in.out.json())
        std::cerr << "oxadmin: " << shown << " shown, the list was cut" << (all ? "" : " (-all lists every one)")
                  << '\n';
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
