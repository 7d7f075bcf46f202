// acl create | delete | list | show | modify (description, entries, extended attributes)
#include "cli.h"

namespace oxcli {

namespace {

// Returns a pointer into the Invocation's stored value, which stays valid for the whole handler
// call. Index i follows the order of the usage's placeholders, so 0 is always <acl-name>.
const char* arg(Invocation& in, std::size_t i) { return in.arg(i).c_str(); }

int create(Invocation& in) {
    // rsp starts null and is passed by reference to done(), so the response the call fills in is
    // what gets reported and released.
    oxadmin_response rsp = nullptr;
    return done(in, "acl create", oxadmin_acl_create(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

int remove(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "acl delete", oxadmin_acl_delete(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

// Prints the names under the field "acls".
int list(Invocation& in) { return namesCommand(in, oxadmin_acl_list, "acl list", "acls"); }

// Argument 0, the ACL name, selects the objects the ACL is attached to.
int find(Invocation& in) { return objectsOf(in, oxadmin_protobj_listbyacl, "acl find"); }

// "kind id: permissions" lines, users and groups by name, then any-other and unauthenticated.
std::vector<std::string> entries(oxadmin_acl acl) {
    // Lines come in a fixed order: every user entry, then every group entry, then any-other, then
    // unauthenticated.
    std::vector<std::string> out;
    using Lister = oxadmin_boolean (*)(oxadmin_acl, unsigned int*, char***);
    using Getter = char* (*)(oxadmin_acl, const char*);
    // Pairs a lister with a getter per kind, so one loop serves both users and groups.
    const struct {
        const char* kind;
        Lister list;
        Getter get;
    } named[] = {{"user", oxadmin_acl_listusers, oxadmin_acl_getuser},
                 {"group", oxadmin_acl_listgroups, oxadmin_acl_getgroup}};
    for (const auto& n : named) {
        unsigned int count = 0;
        char** ids = nullptr;
        // The lister's boolean result is not checked; count and ids start at 0 and null so nothing
        // is listed if they are left untouched.
        n.list(acl, &count, &ids);
        // takeStrings copies the ids and releases the library array, so each id stays usable as a
        // std::string for the getter call.
        for (const std::string& id : takeStrings(ids, count)) {
            char* perms = n.get(acl, id.c_str());
            // A null permission string becomes empty, so a named entry is still listed, as "user
            // ID: ".
            out.push_back(std::string(n.kind) + " " + id + ": " + orEmpty(perms));
            oxadmin_free(perms);
        }
    }
    // Unlike named entries, a null permission string here means there is no entry, and no line is
    // added.
    for (auto [label, perms] : {std::pair{"any-other", oxadmin_acl_getanyother(acl)},
                                std::pair{"unauthenticated", oxadmin_acl_getunauth(acl)}}) {
        if (perms) out.push_back(std::string(label) + ": " + perms);
        oxadmin_free(perms);
    }
    return out;
}

int show(Invocation& in) {
    oxadmin_acl acl = nullptr;
    oxadmin_response rsp = nullptr;
    // On failure, finish() with ok 0 reports the response, releases it and gives the exit status.
    if (oxadmin_acl_get(in.session.ctx(), arg(in, 0), &acl, &rsp) != OXADMIN_TRUE)
        return finish(in, "acl show", 0, rsp);
    // Released here because finish() is not called on this path.
    oxadmin_free(rsp);
    Record r;
    r.text("acl", orEmpty(oxadmin_acl_getid(acl)));
    r.text("description", orEmpty(oxadmin_acl_getdescription(acl)));
    // Entries and attributes become list fields; attributeLines gives one "name: value" line per
    // value, so a key with three values yields three lines.
    r.list("entries", entries(acl));
    r.list("attributes", attributeLines(acl, oxadmin_acl_attrlist, oxadmin_acl_attrget));
    in.out.print(r);
    // Released only after printing; the Record holds its own std::string copies.
    oxadmin_free(acl);
    return kOk;
}

int setDescription(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Argument 0 is the ACL name, argument 1 the description.
    return done(in, "acl modify description",
                oxadmin_acl_setdescription(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp), rsp);
}

// set/remove of one entry kind: the entry id is argument 1 for users and groups.
template <auto Fn>
int setNamed(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Fn is the library function bound in the table, giving one instantiation per call. Keywords
    // such as "set user" are not values, so the arguments are the ACL name, the entry id and the
    // permissions.
    return done(in, "acl modify set", Fn(in.session.ctx(), arg(in, 0), arg(in, 1), arg(in, 2), &rsp), rsp);
}
template <auto Fn>
int setAnonymous(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // With no id in the usage, argument 1 is the permission string itself.
    return done(in, "acl modify set", Fn(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp), rsp);
}
template <auto Fn>
int removeNamed(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Argument 1 is the user or group id whose entry is removed.
    return done(in, "acl modify remove", Fn(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp), rsp);
}
template <auto Fn>
int removeAnonymous(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Only the ACL name is passed; the function itself chooses which entry goes.
    return done(in, "acl modify remove", Fn(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

int putAttribute(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Arguments are the ACL name, the attribute name and the value added to it.
    return done(in, "acl modify set attribute",
                oxadmin_acl_attrput(in.session.ctx(), arg(in, 0), arg(in, 1), arg(in, 2), &rsp), rsp);
}

int deleteAttribute(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Both attribute deletions report under the same label; this one passes no value.
    return done(in, "acl modify delete attribute",
                oxadmin_acl_attrdelkey(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp), rsp);
}

int deleteAttributeValue(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "acl modify delete attribute",
                oxadmin_acl_attrdelval(in.session.ctx(), arg(in, 0), arg(in, 1), arg(in, 2), &rsp), rsp);
}

// Every row needs a login. The placeholders in each usage fix the argument indices its handler
// reads, so changing a usage means changing its handler.
const CommandSpec kAcl[] = {
    {"acl create <acl-name>", "Creates an ACL without entries.", create, kNeedsLogin},
    {"acl delete <acl-name>", "Deletes an ACL (refused while it is attached to an object).", remove, kNeedsLogin},
    {"acl list", "Lists the ACLs.", list, kNeedsLogin},
    {"acl find <acl-name>", "Lists the objects an ACL is attached to.", find, kNeedsLogin},
    {"acl show <acl-name>", "Shows an ACL: description, entries and extended attributes.", show, kNeedsLogin},
    {"acl modify <acl-name> description <description>", "Sets an ACL's description.", setDescription, kNeedsLogin},
    {"acl modify <acl-name> set user <user-id> <permissions>",
     "Grants a user a permission string (replacing the user's entry).", setNamed<oxadmin_acl_setuser>,
     kNeedsLogin},
    {"acl modify <acl-name> set group <group-id> <permissions>",
     "Grants a group a permission string (replacing the group's entry).", setNamed<oxadmin_acl_setgroup>,
     kNeedsLogin},
    {"acl modify <acl-name> set any-other <permissions>",
     "Grants every authenticated principal without an entry of its own a permission string.",
     setAnonymous<oxadmin_acl_setanyother>, kNeedsLogin},
    {"acl modify <acl-name> set unauthenticated <permissions>",
     "Grants unauthenticated principals a permission string.", setAnonymous<oxadmin_acl_setunauth>, kNeedsLogin},
    {"acl modify <acl-name> remove user <user-id>", "Removes a user's entry (none is not an error).",
     removeNamed<oxadmin_acl_removeuser>, kNeedsLogin},
    {"acl modify <acl-name> remove group <group-id>", "Removes a group's entry (none is not an error).",
     removeNamed<oxadmin_acl_removegroup>, kNeedsLogin},
    {"acl modify <acl-name> remove any-other", "Removes the any-other entry.",
     removeAnonymous<oxadmin_acl_removeanyother>, kNeedsLogin},
    {"acl modify <acl-name> remove unauthenticated", "Removes the unauthenticated entry.",
     removeAnonymous<oxadmin_acl_removeunauth>, kNeedsLogin},
    {"acl modify <acl-name> set attribute <name> <value>", "Adds a value to an extended attribute.", putAttribute,
     kNeedsLogin},
    {"acl modify <acl-name> delete attribute <name>", "Deletes an extended attribute with all its values.",
     deleteAttribute, kNeedsLogin},
    {"acl modify <acl-name> delete attribute <name> <value>", "Deletes one value of an extended attribute.",
     deleteAttributeValue, kNeedsLogin},
};

}  // namespace

// The span refers to a static table, so it stays valid for the life of the program.
std::span<const CommandSpec> aclCommands() { return kAcl; }

}  // namespace oxcli
