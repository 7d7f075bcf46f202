// access check: the server's decision on a permission for one or many objects, for the logged-in
// administrator or, with -user, for another user; -explain shows why (which ACL entry, POP
// condition or rule decided), and -context gives the rules the application context they read.
#include "cli.h"

#include <oxadmin/azn.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace oxcli {

namespace {

// "name=value, value; name=value" of an attribute list (string and number values).
std::string explain(azn_attrlist_h_t list) {
    // Built as "name=value, value; name=value"; for example, an entry acl with values a and b
    // followed by an entry rule with value 3 gives "acl=a, b; rule=3".
    std::string out;
    unsigned int entries = 0;
    // If the count call fails, entries stays 0 and the text is empty.
    azn_attrlist_get_num_entries(list, &entries);
    for (unsigned int i = 0; i < entries; ++i) {
        char* name = nullptr;
        // An entry whose name cannot be read is skipped and adds no separator.
        if (azn_attrlist_get_entry_name(list, i, &name) != AZN_S_COMPLETE) continue;
        unsigned int values = 0;
        azn_attrlist_name_get_num(list, name, &values);
        std::string line = std::string(name) + "=";
        for (unsigned int v = 0; v < values; ++v) {
            char* text = nullptr;
            unsigned long number = 0;
            // Each value is tried as a string first and then as a number; a value that is neither
            // adds nothing.
            if (azn_attrlist_get_entry_string_value(list, name, v, &text) == AZN_S_COMPLETE) {
                line += (v ? ", " : "") + std::string(text);
                // The library returns its own copy of the string, released here once it has been
                // appended.
                azn_release_string(&text);
            } else if (azn_attrlist_get_entry_ulong_value(list, name, v, &number) == AZN_S_COMPLETE) {
                line += (v ? ", " : "") + std::to_string(number);
            }
        }
        // Lines are joined with "; ", with no leading separator before the first.
        out += (out.empty() ? "" : "; ") + line;
        azn_release_string(&name);
    }
    return out;
}

// The objects to check: the list argument, or the lines of -file.
bool objectsOf(Invocation& in, std::vector<std::string>& out) {
    // When -file is given, it replaces the parenthesised list argument.
    const std::string* file = in.option("file");
    if (!file) {
        // values[0] is the list argument's items, copied as they are.
        out = in.values[0];
        return true;
    }
    std::ifstream f(*file);
    if (!f) {
        in.out.error("cannot read the object file " + *file + ": " + std::strerror(errno));
        return false;
    }
    // Empty lines and lines starting with '#' are skipped; other lines are kept verbatim, spaces
    // included.
    for (std::string line; std::getline(f, line);)
        if (!line.empty() && line[0] != '#') out.push_back(line);
    // A file with nothing to check is an error, so check never sends an empty request.
    if (out.empty()) in.out.error("the object file " + *file + " names no object");
    return !out.empty();
}

// One attribute list the command owns.
class AttrList {
public:
    // The handle is created on construction and deleted on destruction, so each return path in
    // check frees the list.
    AttrList() { azn_attrlist_create(&h_); }
    ~AttrList() { azn_attrlist_delete(&h_); }
    // Copying is disabled so that the handle is deleted only once.
    AttrList(const AttrList&) = delete;
    AttrList& operator=(const AttrList&) = delete;
    azn_attrlist_h_t& handle() { return h_; }

private:
    azn_attrlist_h_t h_ = AZN_C_INVALID_HANDLE;
};

// The -context options as (name, value) pairs; false (reported) when one is not NAME=VALUE.
bool contextOf(Invocation& in, std::vector<std::pair<std::string, std::string>>& out) {
    for (const std::string& item : in.optionValues("context")) {
        // The text is split at the first '=', so "a=b=c" gives the name a and the value "b=c".
        const std::size_t eq = item.find('=');
        // A missing '=' or an empty name is refused, but an empty value such as "a=" is accepted.
        if (eq == std::string::npos || eq == 0) {
            in.out.error("-context takes NAME=VALUE: " + item);
            return false;
        }
        out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return true;
}

// What --dry-run checks without the server.
int checkValues(Invocation& in) {
    // A dry run checks only the -context syntax; the object file is not opened.
    std::vector<std::pair<std::string, std::string>> context;
    return contextOf(in, context) ? kOk : kUsage;
}

int check(Invocation& in) {
    std::vector<std::pair<std::string, std::string>> context;
    if (!contextOf(in, context)) return kUsage;
    std::vector<std::string> objects;
    if (!objectsOf(in, objects)) return kUsage;
    // The permission is the last value on the command line, whichever form is used.
    const std::string& permission = in.arg(in.values.size() - 1);
    // One application context, string values (a name given twice has two), sent with every object.
    AttrList app;
    for (const auto& [name, value] : context)
        if (azn_attrlist_add_entry(app.handle(), name.c_str(), value.c_str()) != AZN_S_COMPLETE) {
            in.out.error("cannot add the context attribute " + name);
            return kFailed;
        }
    // Three parallel arrays, one slot per object; the pointers stay valid because objects,
    // permission and app live until the call returns.
    std::vector<const char*> names, permissions;
    std::vector<azn_attrlist_h_t*> contexts;
    for (const std::string& o : objects) {
        names.push_back(o.c_str());
        permissions.push_back(permission.c_str());
        // Every object points at the same context list.
        contexts.push_back(&app.handle());
    }
    const std::string* user = in.option("user");
    oxadmin_accessOutdata* results = nullptr;
    oxadmin_response rsp = nullptr;
    // Without -context, null is passed instead of an array of empty lists.
    azn_attrlist_h_t** appcontext = context.empty() ? nullptr : contexts.data();
    const int count = static_cast<int>(names.size());
    const oxadmin_boolean ok =
        user ? oxadmin_protobj_multiaccessas(in.session.ctx(), user->c_str(), names.data(), permissions.data(),
                                             appcontext, &results, count, &rsp)
             : oxadmin_protobj_multiaccess(in.session.ctx(), names.data(), permissions.data(), appcontext, &results,
                                           count, &rsp);
    // On failure finish reports the response; results are read only on success.
    if (ok != OXADMIN_TRUE) return finish(in, "access check", 0, rsp);
    // The success response is not needed, so it is freed here.
    oxadmin_free(rsp);
    const bool why = in.hasOption("explain");
    std::vector<std::string> lines;
    bool allPermitted = true;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Any result other than permitted is shown as denied.
        const bool permitted = oxadmin_accessOutdata_getAccessResult(results[i]) == OXADMIN_ACCESS_PERMITTED;
        allPermitted = allPermitted && permitted;
        std::string line = objects[i] + ": " + (permitted ? "permitted" : "denied");
        if (why) line += " (" + explain(oxadmin_accessOutdata_getPermInfo(results[i])) + ")";
        lines.push_back(std::move(line));
        // Each result is freed after use, and then the array itself.
        oxadmin_free(results[i]);
    }
    oxadmin_free(results);
    Record r;
    r.text("permission", permission);
    r.list("decisions", std::move(lines));
    // True only when every object was permitted; objectsOf guarantees at least one object.
    r.flag("all permitted", allPermitted);
    in.out.print(r);
    return kOk;
}

// Two usage forms share one handler and one dry-run check; the -file form leaves out the list
// argument.
const CommandSpec kAccess[] = {
    {"access check [-explain] [-user <user-id>] [-context <name=value>] ( <object-name> ) <permission>",
     "Asks the server whether you may use a permission on an object, or on a list of objects in\n"
     "parentheses; -explain says which ACL entry, POP condition or rule decided. -user asks for\n"
     "another user (administrators), decided as that user's password login from an unknown address\n"
     "would be. -context (may be repeated) gives the rules an application context attribute.",
     check, kNeedsLogin, -1, checkValues},
    {"access check [-explain] [-user <user-id>] [-context <name=value>] [-file <file>] <permission>",
     "The same for the objects listed in a file, one a line (any number, checked in one request).", check,
     kNeedsLogin, -1, checkValues},
};

}  // namespace

// The span covers both entries of kAccess.
std::span<const CommandSpec> accessCommands() { return kAccess; }

}  // namespace oxcli
