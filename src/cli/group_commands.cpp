// group create | import | delete | show | show-dn | list | list-dn | modify | members
#include "cli.h"

#include <algorithm>

namespace oxcli {

namespace {

using GetGroup = oxadmin_boolean (*)(oxadmin_context, const char*, oxadmin_group*, oxadmin_response*);

// Serves both show and show-dn. get is the library lookup, by id or by DN, applied to arg(0). On
// failure finish gets a zero result and the response. On success the response is released, and g
// is freed only after the record is printed.
int show(Invocation& in, GetGroup get, const char* what) {
    oxadmin_group g = nullptr;
    oxadmin_response rsp = nullptr;
    if (get(in.session.ctx(), in.arg(0).c_str(), &g, &rsp) != OXADMIN_TRUE) return finish(in, what, 0, rsp);
    oxadmin_free(rsp);
    Record r;
    r.text("group id", orEmpty(oxadmin_group_getid(g)));
    r.text("dn", orEmpty(oxadmin_group_getdn(g)));
    r.text("cn", orEmpty(oxadmin_group_getcn(g)));
    r.text("description", orEmpty(oxadmin_group_getdescription(g)));
    in.out.print(r);
    oxadmin_free(g);
    return kOk;
}

// Both lookups share the GetGroup signature, so only the function pointer and the command name
// used in messages differ.
int showById(Invocation& in) { return show(in, oxadmin_group_get, "group show"); }
int showByDn(Invocation& in) { return show(in, oxadmin_group_getbydn, "group show-dn"); }

// listCommand receives the library list function, the command name and a label (groups or dns) for
// the results.
int listIds(Invocation& in) { return listCommand(in, oxadmin_group_list, "group list", "groups"); }
int listDns(Invocation& in) { return listCommand(in, oxadmin_group_listbydn, "group list-dn", "dns"); }

int members(Invocation& in) {
    unsigned int count = 0;
    char** items = nullptr;
    oxadmin_response rsp = nullptr;
    if (oxadmin_group_getmembers(in.session.ctx(), in.arg(0).c_str(), &count, &items, &rsp) != OXADMIN_TRUE) {
        // takeStrings is still called on failure, with whatever count and items came back, and its
        // result is dropped, so the list is handled the same way on both paths.
        takeStrings(items, count);
        return finish(in, "group members", 0, rsp);
    }
    oxadmin_free(rsp);
    Record r;
    // The member list is taken from the library strings and printed in a record marked bare.
    r.list("members", takeStrings(items, count));
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

int create(Invocation& in) {
    // A missing -container is sent as a null pointer; import does the same.
    const std::string* container = in.option("container");
    oxadmin_response rsp = nullptr;
    return done(in, "group create",
                oxadmin_group_create2(in.session.ctx(), in.arg(0).c_str(), in.arg(1).c_str(), in.arg(2).c_str(),
                                      container ? container->c_str() : nullptr, &rsp),
                rsp);
}

int import(Invocation& in) {
    const std::string* container = in.option("container");
    oxadmin_response rsp = nullptr;
    return done(in, "group import",
                oxadmin_group_import2(in.session.ctx(), in.arg(0).c_str(), in.arg(1).c_str(),
                                      container ? container->c_str() : nullptr, &rsp),
                rsp);
}

int remove(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "group delete",
                oxadmin_group_delete2(in.session.ctx(), in.arg(0).c_str(), in.hasOption("registry") ? 1u : 0u, &rsp),
                rsp);
}

int setDescription(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "group modify description",
                oxadmin_group_setdescription(in.session.ctx(), in.arg(0).c_str(), in.arg(1).c_str(), &rsp), rsp);
}

using Members1 = oxadmin_boolean (*)(oxadmin_context, const char*, const char*, oxadmin_response*);
using MembersN = oxadmin_boolean (*)(oxadmin_context, const char*, unsigned int, const char**, oxadmin_response*);

// One user goes through the single-member call (an add of a member is then a success); a list
// through the many-member call, in one command.
int changeMembers(Invocation& in, Members1 one, MembersN many, const char* what) {
    // values[1] holds the user list. With no second value group the reference binds an empty
    // temporary, which lives as long as the reference, and the empty check below reports a usage
    // error.
    const std::vector<std::string>& users = in.values.size() > 1 ? in.values[1] : std::vector<std::string>{};
    if (users.empty()) {
        in.out.error(std::string(what) + ": no user given");
        return kUsage;
    }
    oxadmin_response rsp = nullptr;
    if (users.size() == 1)
        return done(in, what, one(in.session.ctx(), in.arg(0).c_str(), users.front().c_str(), &rsp), rsp);
    // The pointer array borrows c_str from the strings in users, which outlive the library call.
    std::vector<const char*> p;
    for (const std::string& u : users) p.push_back(u.c_str());
    return done(in, what,
                many(in.session.ctx(), in.arg(0).c_str(), static_cast<unsigned int>(p.size()), p.data(), &rsp), rsp);
}

// A list in which some users belong already: the others are added (the library's many-member
// call refuses the whole list then), and the result says which were there.
int add(Invocation& in) {
    const std::vector<std::string> users = in.values.size() > 1 ? in.values[1] : std::vector<std::string>{};
    // Zero or one user goes straight to changeMembers, which gives the usage error or uses the
    // single-member call.
    if (users.size() < 2) return changeMembers(in, oxadmin_group_addmember, oxadmin_group_addmembers, "group modify add");
    unsigned int count = 0;
    char** items = nullptr;
    oxadmin_response rsp = nullptr;
    // The current members are read first; if that fails nothing is added and finish gets the
    // response.
    if (oxadmin_group_getmembers(in.session.ctx(), in.arg(0).c_str(), &count, &items, &rsp) != OXADMIN_TRUE) {
        takeStrings(items, count);
        return finish(in, "group modify add", 0, rsp);
    }
    oxadmin_free(rsp);
    const std::vector<std::string> members = takeStrings(items, count);
    std::vector<std::string> already, added;
    for (const std::string& u : users) {
        // Membership is compared on the lowercase form from EKBToken, so with a member Alice the
        // user alice counts as already a member.
        const bool member = std::any_of(members.begin(), members.end(), [&](const std::string& m) {
            return EKBToken(m.c_str()).getLower() == EKBToken(u.c_str()).getLower();
        });
        std::vector<std::string>& into = member ? already : added;
        // Repeats are dropped by exact string match. For example, users alice, bob, bob against
        // the member Alice give already = alice and added = bob.
        if (std::find(into.begin(), into.end(), u) == into.end()) into.push_back(u);
    }
    // If no user is a member yet, the whole list goes unchanged through changeMembers to the
    // many-member call.
    if (already.empty()) return changeMembers(in, oxadmin_group_addmember, oxadmin_group_addmembers, "group modify add");
    // When every user is already a member, added is empty and no library call is made; only the
    // record is printed.
    if (!added.empty()) {
        std::vector<const char*> p;
        for (const std::string& u : added) p.push_back(u.c_str());
        // rsp is reset before reuse because the earlier response was already freed.
        rsp = nullptr;
        // Any result other than kOk from finish ends the command with kFailed, and no record is
        // printed.
        if (finish(in, "group modify add",
                   oxadmin_group_addmembers(in.session.ctx(), in.arg(0).c_str(), static_cast<unsigned int>(p.size()),
                                            p.data(), &rsp),
                   rsp) != kOk)
            return kFailed;
    }
    // On success the record lists both the users sent to the library and those skipped as members
    // already.
    Record r;
    r.list("added", added);
    r.list("already members", already);
    in.out.print(r);
    return kOk;
}
// Removal has no member pre-check: one user goes through the single-member call, a list through
// the many-member call.
int removeMembers(Invocation& in) {
    return changeMembers(in, oxadmin_group_removemember, oxadmin_group_removemembers, "group modify remove");
}

// The usage lines give the order of positional arguments read with arg(0), arg(1) and arg(2); the
// parenthesised user list is the second value group, read from values[1].
const CommandSpec kGroup[] = {
    {"group create [-container <container>] <group-id> <dn> <cn>",
     "Creates a group and its registry entry (in the registry's default container unless -container).",
     create, kNeedsLogin},
    {"group import [-container <container>] <group-id> <dn>", "Makes an existing registry entry a group.", import,
     kNeedsLogin},
    {"group delete [-registry] <group-id>", "Deletes a group; -registry also removes its registry entry.", remove,
     kNeedsLogin},
    {"group show <group-id>", "Shows a group.", showById, kNeedsLogin},
    {"group show-dn <dn>", "Shows the group of a registry entry.", showByDn, kNeedsLogin},
    {"group list [-pattern <pattern>] [-max <count>] [-all]",
     "Lists the ids of the groups matching the pattern (default *); -max limits the number returned\n"
     "(default 0: the server's limit). A list the server cut says so; -all pages through all of it\n"
     "(-max then sizes the pages).",
     listIds, kNeedsLogin},
    {"group list-dn [-pattern <pattern>] [-max <count>] [-all]",
     "Lists the registry entries (DNs) of the groups matching the pattern.", listDns, kNeedsLogin},
    {"group modify <group-id> description <description>", "Sets a group's description.", setDescription,
     kNeedsLogin},
    {"group modify <group-id> add ( <user-id> )",
     "Adds a user, or a list of users in parentheses, to a group. Adding a member again is not an error:\n"
     "the others of a list are added, and the result names those that were members already.",
     add, kNeedsLogin},
    {"group modify <group-id> remove ( <user-id> )",
     "Removes a user, or a list of users in parentheses, from a group.", removeMembers, kNeedsLogin},
    {"group members <group-id>", "Lists the members of a group.", members, kNeedsLogin},
};

}  // namespace

// Returns a span over the static table, so it stays valid for the whole run.
std::span<const CommandSpec> groupCommands() { return kGroup; }

}  // namespace oxcli
