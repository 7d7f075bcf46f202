// access check: the server's decision on a permission for one or many objects, for the logged-in
// administrator; -explain shows why (which ACL entry, POP condition or rule decided).
#include "cli.h"

#include <oxadmin/azn.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace oxcli {

namespace {

// "name=value, value; name=value" of an attribute list (string and number values).
std::string explain(azn_attrlist_h_t list) {
    std::string out;
    unsigned int entries = 0;
    azn_attrlist_get_num_entries(list, &entries);
    for (unsigned int i = 0; i < entries; ++i) {
        char* name = nullptr;
        if (azn_attrlist_get_entry_name(list, i, &name) != AZN_S_COMPLETE) continue;
        unsigned int values = 0;
        azn_attrlist_name_get_num(list, name, &values);
        std::string line = std::string(name) + "=";
        for (unsigned int v = 0; v < values; ++v) {
            char* text = nullptr;
            unsigned long number = 0;
            if (azn_attrlist_get_entry_string_value(list, name, v, &text) == AZN_S_COMPLETE) {
                line += (v ? ", " : "") + std::string(text);
                azn_release_string(&text);
            } else if (azn_attrlist_get_entry_ulong_value(list, name, v, &number) == AZN_S_COMPLETE) {
                line += (v ? ", " : "") + std::to_string(number);
            }
        }
        out += (out.empty() ? "" : "; ") + line;
        azn_release_string(&name);
    }
    return out;
}

// The objects to check: the list argument, or the lines of -file.
bool objectsOf(Invocation& in, std::vector<std::string>& out) {
    const std::string* file = in.option("file");
    if (!file) {
        out = in.values[0];
        return true;
    }
    std::ifstream f(*file);
    if (!f) {
        in.out.error("cannot read the object file " + *file + ": " + std::strerror(errno));
        return false;
    }
    for (std::string line; std::getline(f, line);)
        if (!line.empty() && line[0] != '#') out.push_back(line);
    if (out.empty()) in.out.error("the object file " + *file + " names no object");
    return !out.empty();
}

int check(Invocation& in) {
    std::vector<std::string> objects;
    if (!objectsOf(in, objects)) return kUsage;
    const std::string& permission = in.arg(in.values.size() - 1);
    std::vector<const char*> names, permissions;
    for (const std::string& o : objects) {
        names.push_back(o.c_str());
        permissions.push_back(permission.c_str());
    }
    oxadmin_accessOutdata* results = nullptr;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok =
        oxadmin_protobj_multiaccess(in.session.ctx(), names.data(), permissions.data(), nullptr, &results,
                                    static_cast<int>(names.size()), &rsp);
    if (ok != OXADMIN_TRUE) return finish(in, "access check", 0, rsp);
    oxadmin_free(rsp);
    const bool why = in.hasOption("explain");
    std::vector<std::string> lines;
    bool allPermitted = true;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const bool permitted = oxadmin_accessOutdata_getAccessResult(results[i]) == OXADMIN_ACCESS_PERMITTED;
        allPermitted = allPermitted && permitted;
        std::string line = objects[i] + ": " + (permitted ? "permitted" : "denied");
        if (why) line += " (" + explain(oxadmin_accessOutdata_getPermInfo(results[i])) + ")";
        lines.push_back(std::move(line));
        oxadmin_free(results[i]);
    }
    oxadmin_free(results);
    Record r;
    r.text("permission", permission);
    r.list("decisions", std::move(lines));
    r.flag("all permitted", allPermitted);
    in.out.print(r);
    return kOk;
}

const CommandSpec kAccess[] = {
    {"access check [-explain] ( <object-name> ) <permission>",
     "Asks the server whether you may use a permission on an object, or on a list of objects in\n"
     "parentheses; -explain says which ACL entry, POP condition or rule decided.",
     check, kNeedsLogin},
    {"access check [-explain] [-file <file>] <permission>",
     "The same for the objects listed in a file, one a line (any number, checked in one request).", check,
     kNeedsLogin},
};

}  // namespace

std::span<const CommandSpec> accessCommands() { return kAccess; }

}  // namespace oxcli
