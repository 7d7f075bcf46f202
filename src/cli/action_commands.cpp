// action create | delete | list, action group create | delete | list. Without -group an action
// belongs to the primary group.
#include "cli.h"

namespace oxcli {

namespace {

// Null when -group was not given, which the library calls take as the primary group. When -group
// is repeated, the last value given is used.
const char* groupOption(Invocation& in) {
    const std::string* g = in.option("group");
    return g ? g->c_str() : nullptr;
}

int create(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Arguments follow the usage: the action, its description, then its type.
    return done(in, "action create",
                oxadmin_action_create_in_group(in.session.ctx(), in.arg(0).c_str(), in.arg(1).c_str(),
                                               in.arg(2).c_str(), groupOption(in), &rsp),
                rsp);
}

int remove(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // The same groupOption value selects the group the action is deleted from.
    return done(in, "action delete",
                oxadmin_action_delete_from_group(in.session.ctx(), in.arg(0).c_str(), groupOption(in), &rsp), rsp);
}

int list(Invocation& in) {
    unsigned int count = 0;
    oxadmin_action* actions = nullptr;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok =
        oxadmin_action_list_in_group(in.session.ctx(), groupOption(in), &count, &actions, &rsp);
    std::vector<std::string> lines;
    // When actions is null, no element is read, even if count is set.
    for (unsigned int i = 0; i < count && actions; ++i) {
        lines.push_back(orEmpty(oxadmin_action_getid(actions[i])) + "  " +
                        orEmpty(oxadmin_action_gettype(actions[i])) + "  " +
                        orEmpty(oxadmin_action_getdescription(actions[i])));
        // Each handle is released after its three texts are copied, and the array after the loop.
        // This happens before ok is checked, so a failed call releases them too.
        oxadmin_free(actions[i]);
    }
    oxadmin_free(actions);
    // Any failure becomes kFailed, whatever status finish() returned; the lines built so far are
    // dropped.
    if (finish(in, "action list", ok, rsp) != kOk) return kFailed;
    Record r;
    r.list("actions", std::move(lines));
    // Bare: a person sees only the "id  type  description" lines, two spaces apart.
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

int groupCreate(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "action group create", oxadmin_action_group_create(in.session.ctx(), in.arg(0).c_str(), &rsp),
                rsp);
}

int groupDelete(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "action group delete", oxadmin_action_group_delete(in.session.ctx(), in.arg(0).c_str(), &rsp),
                rsp);
}

int groupList(Invocation& in) {
    // Prints the group names under the field "groups".
    return namesCommand(in, oxadmin_action_group_list, "action group list", "groups");
}

const CommandSpec kAction[] = {
    {"action create [-group <group-name>] <action> <description> <type>",
     "Creates an action (one letter) in the primary group or in -group.", create, kNeedsLogin},
    {"action delete [-group <group-name>] <action>",
     "Deletes an action (refused while an ACL grants it).", remove, kNeedsLogin},
    {"action list [-group <group-name>]", "Lists the actions of the primary group or of -group: letter, type, "
     "description.", list, kNeedsLogin},
    {"action group create <group-name>", "Creates an action group.", groupCreate, kNeedsLogin},
    {"action group delete <group-name>", "Deletes an action group and its actions.", groupDelete, kNeedsLogin},
    {"action group list", "Lists the action groups.", groupList, kNeedsLogin},
};

}  // namespace

// The span refers to a static table, so it stays valid for the life of the program.
std::span<const CommandSpec> actionCommands() { return kAction; }

}  // namespace oxcli
