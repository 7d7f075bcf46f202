// rsrc (web resources), rsrcgroup (resource groups and their members) and rsrccred (a user's
// single sign-on credentials). A credential's back-end password is shown as *** unless
// -show-password asks for it, and is masked in the history like every password.
#include "cli.h"

#include <oxadmin/cmdline.h>

#include <optional>
#include <string>

namespace oxcli {

namespace {

// Shorthand for the library's const char* parameters.
const char* arg(Invocation& in, std::size_t i) { return in.arg(i).c_str(); }
// Returns "" when -desc is absent, so the create calls always get a description string.
const char* descriptionOf(Invocation& in) {
    const std::string* d = in.option("desc");
    return d ? d->c_str() : "";
}

// --- web resources ---

int createResource(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "rsrc create", oxadmin_ssoweb_create(in.session.ctx(), arg(in, 0), descriptionOf(in), &rsp), rsp);
}

int deleteResource(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "rsrc delete", oxadmin_ssoweb_delete(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

// namesCommand runs the given library list call and prints the names under "resources".
int listResources(Invocation& in) { return namesCommand(in, oxadmin_ssoweb_list, "rsrc list", "resources"); }

int showResource(Invocation& in) {
    oxadmin_ssoweb web = nullptr;
    oxadmin_response rsp = nullptr;
    // On failure finish gets status 0, which counts as failed, together with the response. On
    // success the response is freed here.
    if (oxadmin_ssoweb_get(in.session.ctx(), arg(in, 0), &web, &rsp) != OXADMIN_TRUE)
        return finish(in, "rsrc show", 0, rsp);
    oxadmin_free(rsp);
    Record r;
    r.text("resource", orEmpty(oxadmin_ssoweb_getid(web)));
    r.text("description", orEmpty(oxadmin_ssoweb_getdescription(web)));
    // The resource is freed only after its id and description have been read into the record.
    oxadmin_free(web);
    in.out.print(r);
    return kOk;
}

// --- resource groups ---

int createGroup(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "rsrcgroup create", oxadmin_ssogroup_create(in.session.ctx(), arg(in, 0), descriptionOf(in), &rsp),
                rsp);
}

int deleteGroup(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "rsrcgroup delete", oxadmin_ssogroup_delete(in.session.ctx(), arg(in, 0), &rsp), rsp);
}

int listGroups(Invocation& in) {
    return namesCommand(in, oxadmin_ssogroup_list, "rsrcgroup list", "resource groups");
}

int showGroup(Invocation& in) {
    oxadmin_ssogroup group = nullptr;
    oxadmin_response rsp = nullptr;
    if (oxadmin_ssogroup_get(in.session.ctx(), arg(in, 0), &group, &rsp) != OXADMIN_TRUE)
        return finish(in, "rsrcgroup show", 0, rsp);
    oxadmin_free(rsp);
    Record r;
    r.text("resource group", orEmpty(oxadmin_ssogroup_getid(group)));
    r.text("description", orEmpty(oxadmin_ssogroup_getdescription(group)));
    // count starts at 0 and members at null, so if the call fills nothing the printed list is
    // empty. Its status is not checked.
    unsigned int count = 0;
    char** members = nullptr;
    oxadmin_ssogroup_getresources(group, &count, &members);
    r.list("resources", takeStrings(members, count));
    // The group is freed after its member names have been taken.
    oxadmin_free(group);
    in.out.print(r);
    return kOk;
}

int addMember(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // arg 0 is the group and arg 1 the resource; the literal word "add" is not an argument.
    return done(in, "rsrcgroup modify add", oxadmin_ssogroup_addres(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp),
                rsp);
}

int removeMember(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // arg 0 is the group and arg 1 the resource; the literal word "remove" is not an argument.
    return done(in, "rsrcgroup modify remove",
                oxadmin_ssogroup_removeres(in.session.ctx(), arg(in, 0), arg(in, 1), &rsp), rsp);
}

// --- credentials ---

// The credential type of a "web" or "group" argument; reports any other value.
std::optional<unsigned int> credentialType(Invocation& in, const std::string& text) {
    // Comparison is case-insensitive, so "WEB" and "Group" are accepted. Other values are reported
    // here, and callers return kUsage.
    const std::string lower = EKBToken(text.c_str()).getLower().str();
    if (lower == "web") return OXADMIN_SSOCRED_SSOWEB;
    if (lower == "group") return OXADMIN_SSOCRED_SSOGROUP;
    in.out.error("not a resource type: " + text + " (web or group)");
    return std::nullopt;
}

// Any type other than the group constant is labelled "web".
const char* typeName(unsigned int type) { return type == OXADMIN_SSOCRED_SSOGROUP ? "group" : "web"; }

// The password is shown only with -show-password; otherwise a fixed "***" hides even its length.
std::string shownPassword(Invocation& in, const char* password) {
    return in.hasOption("show-password") ? orEmpty(password) : "***";
}

// Arguments: resource, type, user id, password (create and modify).
int createCredential(Invocation& in) {
    // Arguments: 0 resource, 1 type, 2 user id, 3 password. Without -rsrcuser the back-end user id
    // is "".
    std::optional<unsigned int> type = credentialType(in, in.arg(1));
    if (!type) return kUsage;
    const std::string* user = in.option("rsrcuser");
    oxadmin_response rsp = nullptr;
    return done(in, "rsrccred create",
                oxadmin_ssocred_create(in.session.ctx(), arg(in, 0), *type, arg(in, 2), user ? user->c_str() : "",
                                       arg(in, 3), &rsp),
                rsp);
}

// Sets the password; the back-end user id stays unless -rsrcuser gives a new one ("" clears it).
int modifyCredential(Invocation& in) {
    std::optional<unsigned int> type = credentialType(in, in.arg(1));
    if (!type) return kUsage;
    std::string user;
    // A given -rsrcuser, even "", replaces the back-end user id.
    if (const std::string* given = in.option("rsrcuser")) {
        user = *given;
    } else {
        oxadmin_ssocred cred = nullptr;
        oxadmin_response rsp = nullptr;
        // Without -rsrcuser the current credential is read first to keep its back-end user. A
        // missing credential therefore fails here, as "rsrccred modify", before anything is set.
        if (oxadmin_ssocred_get(in.session.ctx(), arg(in, 0), *type, arg(in, 2), &cred, &rsp) != OXADMIN_TRUE)
            return finish(in, "rsrccred modify", 0, rsp);
        oxadmin_free(rsp);
        user = orEmpty(oxadmin_ssocred_getssouser(cred));
        oxadmin_free(cred);
    }
    // A fresh response handle for the set call, separate from the one scoped to the lookup above.
    oxadmin_response rsp = nullptr;
    return done(in, "rsrccred modify",
                oxadmin_ssocred_set(in.session.ctx(), arg(in, 0), *type, arg(in, 2), user.c_str(), arg(in, 3), &rsp),
                rsp);
}

int deleteCredential(Invocation& in) {
    // The type is checked before any library call, so a bad type makes no request.
    std::optional<unsigned int> type = credentialType(in, in.arg(1));
    if (!type) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, "rsrccred delete", oxadmin_ssocred_delete(in.session.ctx(), arg(in, 0), *type, arg(in, 2), &rsp),
                rsp);
}

int showCredential(Invocation& in) {
    std::optional<unsigned int> type = credentialType(in, in.arg(1));
    if (!type) return kUsage;
    oxadmin_ssocred cred = nullptr;
    oxadmin_response rsp = nullptr;
    if (oxadmin_ssocred_get(in.session.ctx(), arg(in, 0), *type, arg(in, 2), &cred, &rsp) != OXADMIN_TRUE)
        return finish(in, "rsrccred show", 0, rsp);
    oxadmin_free(rsp);
    Record r;
    r.text("resource", orEmpty(oxadmin_ssocred_getid(cred)));
    // The type label comes from the stored credential, not from the argument.
    r.text("type", typeName(oxadmin_ssocred_gettype(cred)));
    r.text("user id", orEmpty(oxadmin_ssocred_getuser(cred)));
    r.text("resource user id", orEmpty(oxadmin_ssocred_getssouser(cred)));
    // The record holds the masked or clear password exactly as shownPassword decided.
    r.text("resource password", shownPassword(in, oxadmin_ssocred_getssopassword(cred)));
    oxadmin_free(cred);
    in.out.print(r);
    return kOk;
}

// One "type resource: user <id>, password <password>" line per credential.
int listCredentials(Invocation& in) {
    // Each returned credential is freed inside the loop, once its line is built, and the array is
    // freed after it.
    unsigned int count = 0;
    oxadmin_ssocred* creds = nullptr;
    oxadmin_response rsp = nullptr;
    if (oxadmin_ssocred_list(in.session.ctx(), arg(in, 0), &count, &creds, &rsp) != OXADMIN_TRUE)
        return finish(in, "rsrccred list", 0, rsp);
    oxadmin_free(rsp);
    std::vector<std::string> lines;
    for (unsigned int i = 0; i < count; ++i) {
        const std::string user = orEmpty(oxadmin_ssocred_getssouser(creds[i]));
        // Builds e.g. "group g1: user (none), password ***" when the back-end user id is empty.
        lines.push_back(std::string(typeName(oxadmin_ssocred_gettype(creds[i]))) + " " +
                        orEmpty(oxadmin_ssocred_getid(creds[i])) + ": user " + (user.empty() ? "(none)" : user) +
                        ", password " + shownPassword(in, oxadmin_ssocred_getssopassword(creds[i])));
        oxadmin_free(creds[i]);
    }
    oxadmin_free(creds);
    Record r;
    r.list("credentials", std::move(lines));
    // Printed under "credentials", one line per credential, in the order the library returns them.
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

// Each row gives the usage pattern, the help text, the handler and its flags; every command needs
// a login.
const CommandSpec kSso[] = {
    {"rsrc create [-desc <description>] <resource>", "Creates a single sign-on web resource.", createResource,
     kNeedsLogin},
    {"rsrc delete <resource>",
     "Deletes a web resource, with the credentials kept for it; it leaves its resource groups.", deleteResource,
     kNeedsLogin},
    {"rsrc list", "Lists the web resources.", listResources, kNeedsLogin},
    {"rsrc show <resource>", "Shows a web resource.", showResource, kNeedsLogin},
    {"rsrcgroup create [-desc <description>] <group>", "Creates a resource group.", createGroup, kNeedsLogin},
    {"rsrcgroup delete <group>", "Deletes a resource group, with the credentials kept for it.", deleteGroup,
     kNeedsLogin},
    {"rsrcgroup list", "Lists the resource groups.", listGroups, kNeedsLogin},
    {"rsrcgroup show <group>", "Shows a resource group and its web resources.", showGroup, kNeedsLogin},
    {"rsrcgroup modify <group> add <resource>", "Adds a web resource to a resource group.", addMember, kNeedsLogin},
    {"rsrcgroup modify <group> remove <resource>", "Removes a web resource from a resource group.", removeMember,
     kNeedsLogin},
    {"rsrccred create [-rsrcuser <resource-user-id>] <resource> <web|group> <user-id> <password>",
     "Keeps a user's credential for a web resource or a resource group: the back-end user id and\n"
     "password. The user must be allowed single sign-on (user modify <user-id> sso-user yes).",
     createCredential, kNeedsLogin, 3},
    {"rsrccred modify [-rsrcuser <resource-user-id>] <resource> <web|group> <user-id> <password>",
     "Sets a credential's password, and its back-end user id when -rsrcuser is given (\"\" clears it).",
     modifyCredential, kNeedsLogin, 3},
    {"rsrccred delete <resource> <web|group> <user-id>", "Deletes a user's credential.", deleteCredential,
     kNeedsLogin},
    {"rsrccred show [-show-password] <resource> <web|group> <user-id>",
     "Shows a user's credential; the password as *** unless -show-password.", showCredential, kNeedsLogin},
    {"rsrccred list [-show-password] <user-id>",
     "Lists a user's credentials, web resources first; passwords as *** unless -show-password.", listCredentials,
     kNeedsLogin},
};

}  // namespace

// Exposes the table as a span.
std::span<const CommandSpec> ssoCommands() { return kSso; }

}  // namespace oxcli
