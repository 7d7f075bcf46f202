// objectspace create | delete | list; object create | delete | show | list | exists | modify
// (description, type, name, policy-attachable, attributes, attached ACL, POP and rule).
#include "cli.h"

#include <oxadmin/cmdline.h>

namespace oxcli {

namespace {

// Gives a C string for argument i, for passing to the library calls.
const char* arg(Invocation& in, std::size_t i) { return in.arg(i).c_str(); }

// The -type option (default 0); false after reporting a bad number.
bool typeOption(Invocation& in, unsigned int& type) {
    // With no -type, the type is 0 and the result is true. "-type 12" gives 12; "-type x" reports
    // an error, and the caller returns kUsage.
    type = 0;
    const std::string* t = in.option("type");
    if (!t || EKBToken(t->c_str()).asUnsignedInt(type)) return true;
    in.out.error("not a type number: " + *t);
    return false;
}

// Argument 0 is the space name and argument 1 its description. done() reports the call's outcome
// and returns the status.
int spaceCreate(Invocation& in) {
    unsigned int type = 0;
    if (!typeOption(in, type)) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, "objectspace create",
                oxadmin_objectspace_create(in.session.ctx(), arg(in, 0), type, arg(in, 1), &rsp), rsp);
}

// One delete call; done() reports the result.
int spaceDelete(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "objectspace delete", oxadmin_objectspace_delete(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

// Prints the names bare, one per line, under the field "object spaces".
int spaceList(Invocation& in) {
    return namesCommand(in, oxadmin_objectspace_list, "objectspace list", "object spaces");
}

// Same shape as spaceCreate, but for one protected object.
int create(Invocation& in) {
    unsigned int type = 0;
    if (!typeOption(in, type)) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, "object create", oxadmin_protobj_create(in.session.ctx(), arg(in, 0), type, arg(in, 1), &rsp),
                rsp);
}

// One delete call for the named object.
int remove(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "object delete", oxadmin_protobj_delete(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

// One get call fills obj. Every field shown is then read from obj, so the response is not needed
// past the check.
int show(Invocation& in) {
    oxadmin_protobj obj = nullptr;
    oxadmin_response rsp = nullptr;
    // On failure, finish() reports the response with a false outcome and gives the exit status.
    if (oxadmin_protobj_get(in.session.ctx(), arg(in, 0), &obj, &rsp) != OXADMIN_TRUE)
        return finish(in, "object show", 0, rsp);
    oxadmin_free(rsp);
    Record r;
    r.text("object", orEmpty(oxadmin_protobj_getid(obj)));
    r.text("description", orEmpty(oxadmin_protobj_getdesc(obj)));
    r.number("type", oxadmin_protobj_gettype(obj));
    r.flag("policy attachable", oxadmin_protobj_getpolicyattachable(obj) == OXADMIN_TRUE);
    r.text("acl", orEmpty(oxadmin_protobj_getaclid(obj)));
    r.text("pop", orEmpty(oxadmin_protobj_getpopid(obj)));
    r.text("rule", orEmpty(oxadmin_protobj_getauthzruleid(obj)));
    // The attached ACL, POP and rule come first, then the effective ones.
    r.text("effective acl", orEmpty(oxadmin_protobj_geteffaclid(obj)));
    r.text("effective pop", orEmpty(oxadmin_protobj_geteffpopid(obj)));
    r.text("effective rule", orEmpty(oxadmin_protobj_geteffauthzruleid(obj)));
    unsigned int count = 0;
    char** names = nullptr;
    // from names the source of the effective attributes and is shown as "attributes from".
    const char* from = oxadmin_protobj_effattrlist(obj, &count, &names);
    std::vector<std::string> lines;
    // Each key is expanded into one "key: value" line per value. For example, color with red and
    // blue gives "color: red" and "color: blue".
    for (const std::string& key : takeStrings(names, count)) {
        unsigned int n = 0;
        char** values = nullptr;
        oxadmin_protobj_effattrget(obj, key.c_str(), &n, &values);
        for (const std::string& v : takeStrings(values, n)) lines.push_back(key + ": " + v);
    }
    r.list("attributes", std::move(lines));
    r.text("attributes from", orEmpty(from));
    // obj is freed last, after every value read from it has been copied into the record.
    oxadmin_free(obj);
    in.out.print(r);
    return kOk;
}

int list(Invocation& in) {
    unsigned int count = 0, resultCount = 0;
    char** children = nullptr;
    char** results = nullptr;
    oxadmin_response rsp = nullptr;
    // The two null arguments pass no options. The result strings are taken and dropped; only the
    // children are printed.
    const oxadmin_boolean ok = oxadmin_protobj_list3(in.session.ctx(), arg(in, 0), nullptr, &count, &children,
                                                     nullptr, &resultCount, &results, &rsp);
    std::vector<std::string> items = takeStrings(children, count);
    takeStrings(results, resultCount);
    // Any failure returns kFailed rather than finish()'s own code.
    if (finish(in, "object list", ok, rsp) != kOk) return kFailed;
    Record r;
    r.list("objects", std::move(items));
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

int exists(Invocation& in) {
    // The flag is printed only when the call itself succeeded.
    oxadmin_boolean exists = OXADMIN_FALSE;
    oxadmin_response rsp = nullptr;
    if (finish(in, "object exists", oxadmin_protobj_exists(in.session.ctx(), arg(in, 0), &exists, &rsp), rsp) !=
        kOk)
        return kFailed;
    Record r;
    r.flag("exists", exists == OXADMIN_TRUE);
    in.out.print(r);
    return kOk;
}

int setDescription(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "object modify description",
                oxadmin_protobj_setdesc(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp), rsp);
}

int setType(Invocation& in) {
    unsigned int type = 0;
    // Here the type is the positional argument 1, not the -type option; a value that does not
    // parse ends with kUsage.
    if (!EKBToken(arg(in, 1)).asUnsignedInt(type)) {
        in.out.error("not a type number: " + in.arg(1));
        return kUsage;
    }
    oxadmin_response rsp = nullptr;
    return done(in, "object modify type", oxadmin_protobj_settype(in.session.ctx(), arg(in, 0), type, &rsp), rsp);
}

int setName(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "object modify name", oxadmin_protobj_setname(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp),
                rsp);
}

int setPolicyAttachable(Invocation& in) {
    unsigned int on = 0;
    // A value that boolValue rejects ends with kUsage before any call is made.
    if (!boolValue(in, in.arg(1), on)) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, "object modify policy-attachable",
                oxadmin_protobj_setpolicyattachable(in.session.ctx(), arg(in, 0), on, &rsp), rsp);
}

int putAttribute(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // The value is added to the attribute named by argument 1.
    return done(in, "object modify set attribute",
                oxadmin_protobj_attrput(in.session.ctx(), arg(in, 0), arg(in, 1), arg(in, 2), &rsp), rsp);
}

int deleteAttribute(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // Removes the whole attribute; the next handler removes one value under the same label.
    return done(in, "object modify delete attribute",
                oxadmin_protobj_attrdelkey(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp), rsp);
}

int deleteAttributeValue(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "object modify delete attribute",
                oxadmin_protobj_attrdelval(in.session.ctx(), arg(in, 0), arg(in, 1), arg(in, 2), &rsp), rsp);
}

int attachAcl(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "object modify set acl", oxadmin_protobj_attachacl(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp),
                rsp);
}

int detachAcl(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "object modify delete acl", oxadmin_protobj_detachacl(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

int attachPop(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // pop_attach takes the POP name before the object name, so arguments 1 and 0 are passed in
    // that order.
    return done(in, "object modify set pop", oxadmin_pop_attach(in.session.ctx(), arg(in, 1), arg(in, 0), &rsp), rsp);
}

int detachPop(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "object modify delete pop", oxadmin_pop_detach(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

int attachRule(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "object modify set rule",
                oxadmin_protobj_attachauthzrule(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp), rsp);
}

int detachRule(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "object modify delete rule", oxadmin_protobj_detachauthzrule(in.session.ctx(), arg(in, 0), &rsp),
                rsp);
}

// Each entry holds a usage pattern, help text, handler and login flag. The handlers read the
// placeholders in order as arguments 0, 1 and 2.
const CommandSpec kObject[] = {
    {"objectspace create [-type <type>] <name> <description>",
     "Creates an object space, the root of a subtree of protected objects (type: a number, default 0).",
     spaceCreate, kNeedsLogin},
    {"objectspace delete <name>", "Deletes an object space and every object in it.", spaceDelete, kNeedsLogin},
    {"objectspace list", "Lists the object spaces.", spaceList, kNeedsLogin},
    {"object create [-type <type>] <object-name> <description>",
     "Creates a protected object, named like a path (/space/dir/leaf).", create, kNeedsLogin},
    {"object delete <object-name>", "Deletes a protected object.", remove, kNeedsLogin},
    {"object show <object-name>",
     "Shows an object: attached and effective ACL, POP and rule, and its effective attributes.", show,
     kNeedsLogin},
    {"object list <object-name>", "Lists the children of an object.", list, kNeedsLogin},
    {"object exists <object-name>", "Tells whether an object exists.", exists, kNeedsLogin},
    {"object modify <object-name> description <description>", "Sets the description.", setDescription,
     kNeedsLogin},
    {"object modify <object-name> type <type>", "Sets the type number.", setType, kNeedsLogin},
    {"object modify <object-name> name <new-name>", "Renames an object; its subtree moves with it.", setName,
     kNeedsLogin},
    {"object modify <object-name> policy-attachable <yes|no>", "Allows or forbids attaching policy to the object.",
     setPolicyAttachable, kNeedsLogin},
    {"object modify <object-name> set attribute <name> <value>", "Adds a value to an extended attribute.",
     putAttribute, kNeedsLogin},
    {"object modify <object-name> delete attribute <name>", "Deletes an extended attribute.", deleteAttribute,
     kNeedsLogin},
    {"object modify <object-name> delete attribute <name> <value>", "Deletes one value of an extended attribute.",
     deleteAttributeValue, kNeedsLogin},
    {"object modify <object-name> set acl <acl-name>", "Attaches an ACL.", attachAcl, kNeedsLogin},
    {"object modify <object-name> delete acl", "Detaches the ACL.", detachAcl, kNeedsLogin},
    {"object modify <object-name> set pop <pop-name>", "Attaches a protected object policy.", attachPop,
     kNeedsLogin},
    {"object modify <object-name> delete pop", "Detaches the protected object policy.", detachPop, kNeedsLogin},
    {"object modify <object-name> set rule <rule-name>", "Attaches an authorization rule.", attachRule, kNeedsLogin},
    {"object modify <object-name> delete rule", "Detaches the authorization rule.", detachRule, kNeedsLogin},
};

}  // namespace

// Exposes the table as a span.
std::span<const CommandSpec> objectCommands() { return kObject; }

}  // namespace oxcli
