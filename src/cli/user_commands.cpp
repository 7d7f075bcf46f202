// user create | import | delete | show | show-dn | list | list-dn | modify | groups
#include "cli.h"

#include "runtime/zutil/secret.h"

namespace oxcli {

namespace {


// Builds one record from the user's getters. A null string prints as empty through orEmpty, and
// each of the three flags is true only for exactly OXADMIN_TRUE. The lock state is looked up by
// user id and added before the record is printed.
void showUser(Invocation& in, oxadmin_user u) {
    Record r;
    r.text("user id", orEmpty(oxadmin_user_getid(u)));
    r.text("dn", orEmpty(oxadmin_user_getdn(u)));
    r.text("cn", orEmpty(oxadmin_user_getcn(u)));
    r.text("sn", orEmpty(oxadmin_user_getsn(u)));
    r.text("description", orEmpty(oxadmin_user_getdescription(u)));
    r.flag("account valid", oxadmin_user_getaccountvalid(u) == OXADMIN_TRUE);
    r.flag("password valid", oxadmin_user_getpasswordvalid(u) == OXADMIN_TRUE);
    r.flag("sso user", oxadmin_user_getssouser(u) == OXADMIN_TRUE);
    // Any mechanism other than 1 prints as dce: 1 gives "ldap", while 0 or 2 both give "dce".
    r.text("auth mech", oxadmin_user_getauthmech(u) == 1 ? "ldap" : "dce");  // as it is typed
    addLockState(in, r, orEmpty(oxadmin_user_getid(u)));
    in.out.print(r);
}

using GetUser = oxadmin_boolean (*)(oxadmin_context, const char*, oxadmin_user*, oxadmin_response*);

// Shared by show and show-dn: get is the lookup by id or by DN, and arg 0 is its key. On failure,
// finish gets the response and reports under what. On success, the response is freed, the user is
// printed, then the user is freed.
int show(Invocation& in, GetUser get, const char* what) {
    oxadmin_user u = nullptr;
    oxadmin_response rsp = nullptr;
    if (get(in.session.ctx(), in.arg(0).c_str(), &u, &rsp) != OXADMIN_TRUE) return finish(in, what, 0, rsp);
    oxadmin_free(rsp);
    showUser(in, u);
    oxadmin_free(u);
    return kOk;
}

int showById(Invocation& in) { return show(in, oxadmin_user_get, "user show"); }
int showByDn(Invocation& in) { return show(in, oxadmin_user_getbydn, "user show-dn"); }

int listIds(Invocation& in) { return listCommand(in, oxadmin_user_list, "user list", "users"); }
int listDns(Invocation& in) { return listCommand(in, oxadmin_user_listbydn, "user list-dn", "dns"); }

// A DN of one part ("cn=bob") takes the domain's suffix: "cn=bob,o=Default", as oxmgrd names the
// entries it makes.
std::string fullDn(Invocation& in, const std::string& dn) {
    // Left alone when the DN already has a comma or has no "=": "bob" and "cn=bob,o=x" come back
    // as given, while "cn=bob" becomes "cn=bob,o=" plus the context's domain id.
    if (dn.find(',') != std::string::npos || dn.find('=') == std::string::npos) return dn;
    return dn + ",o=" + orEmpty(oxadmin_context_getdomainid(in.session.ctx()));
}

// After "already exists": the user, or the registry entry a user deleted without -registry left.
void explainExisting(Invocation& in, const std::string& user, const std::string& dn) {
    oxadmin_user u = nullptr;
    oxadmin_response rsp = nullptr;
    // Only whether the lookup succeeded matters. Both outputs are freed at once, before either
    // note is written.
    const bool exists = oxadmin_user_get(in.session.ctx(), user.c_str(), &u, &rsp) == OXADMIN_TRUE;
    oxadmin_free(rsp);
    oxadmin_free(u);
    if (exists) {
        in.out.note("the user " + user + " exists (oxadmin user show " + user + ")");
        return;
    }
    in.out.note("the registry entry " + dn + " is left from a user deleted without -registry: make it the user again "
                "with: oxadmin user import " + user + " " + dn + ", or remove it first with: oxadmin user import " +
                user + " " + dn + " && oxadmin user delete -registry " + user);
}

int create(Invocation& in) {
    // g holds pointers into the group strings, so groups must outlive it until
    // oxadmin_user_create3 returns; both live to the end of the function.
    std::vector<std::string> groups = in.optionValues("group");
    std::vector<const char*> g;
    for (const std::string& s : groups) g.push_back(s.c_str());
    const std::string dn = fullDn(in, in.arg(1));
    // Without the password on the line it is asked for.
    std::string password = in.values.size() > 4 ? in.arg(4) : std::string();
    // Five values means arg 4 is the password. With four it is prompted for, and a failed prompt
    // ends the command before the server is called.
    if (in.values.size() < 5 && !askNewPassword(in, in.arg(0), password)) return kFailed;
    oxadmin_response rsp = nullptr;
    // An empty group list passes a null pointer with count 0; -gsouser and -no-password-policy
    // each become 1 or 0.
    const oxadmin_boolean ok = oxadmin_user_create3(
        in.session.ctx(), in.arg(0).c_str(), dn.c_str(), in.arg(2).c_str(), in.arg(3).c_str(),
        password.c_str(), static_cast<unsigned int>(g.size()), g.empty() ? nullptr : g.data(),
        in.hasOption("gsouser") ? 1u : 0u, in.hasOption("no-password-policy") ? 1u : 0u, &rsp);
    // Wiped right after the call on both outcomes, before any reporting.
    oxrt::wipe(password);
    // For this one failure code, finish reports the error and explainExisting then adds a note
    // telling whether the user or only its registry entry is there. The command still returns
    // finish's result. Every other outcome goes through done.
    if (ok != OXADMIN_TRUE && oxadmin_response_getcode(rsp, 0) == 0x1005B1CC) {
        const int r = finish(in, "user create", ok, rsp);
        explainExisting(in, in.arg(0), dn);
        return r;
    }
    return done(in, "user create", ok, rsp);
}

int import(Invocation& in) {
    // -group is read once here, unlike create's repeatable -group; without it a null group is
    // passed.
    const std::string* group = in.option("group");
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok =
        oxadmin_user_import2(in.session.ctx(), in.arg(0).c_str(), in.arg(1).c_str(), group ? group->c_str() : nullptr,
                             in.hasOption("gsouser") ? 1u : 0u, &rsp);
    return done(in, "user import", ok, rsp);
}

int remove(Invocation& in) {
    oxadmin_response rsp = nullptr;
    // -registry becomes 1 so the registry entry is deleted with the user; without it the entry
    // stays, the case explainExisting describes.
    const oxadmin_boolean ok =
        oxadmin_user_delete2(in.session.ctx(), in.arg(0).c_str(), in.hasOption("registry") ? 1u : 0u, &rsp);
    return done(in, "user delete", ok, rsp);
}

int groups(Invocation& in) {
    unsigned int count = 0;
    char** items = nullptr;
    oxadmin_response rsp = nullptr;
    // items is passed to takeStrings on both paths, so it is taken even when the call fails. On
    // failure the strings are discarded and finish reports the response.
    if (oxadmin_user_getmemberships(in.session.ctx(), in.arg(0).c_str(), &count, &items, &rsp) != OXADMIN_TRUE) {
        takeStrings(items, count);
        return finish(in, "user groups", 0, rsp);
    }
    oxadmin_free(rsp);
    Record r;
    r.list("groups", takeStrings(items, count));
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

// The modify commands: user id first, the new value second.
int setDescription(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "user modify description",
                      oxadmin_user_setdescription(in.session.ctx(), in.arg(0).c_str(), in.arg(1).c_str(), &rsp), rsp);
}

int setPassword(Invocation& in) {
    // Same pattern as create: a second value is the new password, otherwise it is prompted for,
    // and it is wiped after the call.
    std::string password = in.values.size() > 1 ? in.arg(1) : std::string();
    if (in.values.size() < 2 && !askNewPassword(in, in.arg(0), password)) return kFailed;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok = oxadmin_user_setpassword(in.session.ctx(), in.arg(0).c_str(), password.c_str(), &rsp);
    oxrt::wipe(password);
    return done(in, "user modify password", ok, rsp);
}

using SetFlag = oxadmin_boolean (*)(oxadmin_context, const char*, oxadmin_boolean, oxadmin_response*);

int setFlag(Invocation& in, SetFlag fn, const char* what) {
    unsigned int value = 0;
    // The yes/no word in arg 1 is checked before any server call; a word that boolValue rejects
    // returns kUsage.
    if (!boolValue(in, in.arg(1), value)) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, what, fn(in.session.ctx(), in.arg(0).c_str(), value, &rsp), rsp);
}

int setAccountValid(Invocation& in) {
    return setFlag(in, oxadmin_user_setaccountvalid, "user modify account-valid");
}
int setPasswordValid(Invocation& in) {
    return setFlag(in, oxadmin_user_setpasswordvalid, "user modify password-valid");
}
int setSsoUser(Invocation& in) { return setFlag(in, oxadmin_user_setssouser, "user modify sso-user"); }

// The value checks alone, for --dry-run.
int checkFlag(Invocation& in) {
    unsigned int value = 0;
    return boolValue(in, in.arg(1), value) ? kOk : kUsage;
}

bool authMechValue(Invocation& in, unsigned int& value) {
    const EKBToken mech(in.arg(1).c_str());
    // EKBToken lowercases, so "LDAP" and "Ldap" give 1. value is 0 for anything else, so "DCE" and
    // a bad word such as "kerberos" both leave 0. Only the second test tells them apart, and the
    // bad word gets the error and false.
    value = mech.getLower().str() == "ldap" ? 1 : 0;
    if (value == 1 || mech.getLower().str() == "dce") return true;
    in.out.error("not an authentication mechanism: " + in.arg(1) + " (ldap or dce)");
    return false;
}

int checkAuthMech(Invocation& in) {
    unsigned int value = 0;
    return authMechValue(in, value) ? kOk : kUsage;
}

int setAuthMech(Invocation& in) {
    unsigned int value = 0;
    // The mechanism is checked first; setauthmech then receives 1 for ldap and 0 for dce.
    if (!authMechValue(in, value)) return kUsage;
    oxadmin_response rsp = nullptr;
    return done(in, "user modify auth-mech",
                      oxadmin_user_setauthmech(in.session.ctx(), in.arg(0).c_str(), value, &rsp), rsp);
}

// Each entry pairs a usage line with its help text, handler and flags. The kHidden entries repeat
// the create and modify password usages without the password, so those shorter lines reach the
// same handler. The entries with checkFlag or checkAuthMech name the check that validates the
// value alone.
const CommandSpec kUser[] = {
    {"user create [-gsouser] [-no-password-policy] [-group <group-id>] <user-id> <dn> <cn> <sn> <password>",
     "Creates a user and its registry entry. -group (may be repeated) adds it to groups, -gsouser lets\n"
     "it hold single sign-on credentials, -no-password-policy exempts the password from the policy.\n"
     "A DN of one part (cn=bob) takes the domain's suffix (cn=bob,o=DOMAIN). Without <password> it is\n"
     "asked for twice, without echo.",
     create, kNeedsLogin, 4},
    {"user create [-gsouser] [-no-password-policy] [-group <group-id>] <user-id> <dn> <cn> <sn>", "", create,
     kNeedsLogin | kHidden},
    {"user import [-gsouser] [-group <group-id>] <user-id> <dn>",
     "Makes an existing registry entry a user.", import, kNeedsLogin},
    {"user delete [-registry] <user-id>",
     "Deletes a user; -registry also removes its registry entry.", remove, kNeedsLogin},
    {"user show <user-id>", "Shows a user.", showById, kNeedsLogin},
    {"user show-dn <dn>", "Shows the user of a registry entry.", showByDn, kNeedsLogin},
    {"user list [-pattern <pattern>] [-max <count>] [-all]",
     "Lists the ids of the users matching the pattern (default *); -max limits the number returned\n"
     "(default 0: the server's limit). A list the server cut says so; -all pages through all of it\n"
     "(-max then sizes the pages).",
     listIds, kNeedsLogin},
    {"user list-dn [-pattern <pattern>] [-max <count>] [-all]",
     "Lists the registry entries (DNs) of the users matching the pattern.", listDns, kNeedsLogin},
    {"user modify <user-id> description <description>", "Sets a user's description.", setDescription,
     kNeedsLogin},
    {"user modify <user-id> password <password>",
     "Sets a user's password; the server applies the password policy. Without <password> it is asked\n"
     "for twice, without echo.",
     setPassword, kNeedsLogin, 1},
    {"user modify <user-id> password", "", setPassword, kNeedsLogin | kHidden},
    {"user modify <user-id> account-valid <yes|no>", "Enables or disables a user's account.", setAccountValid,
     kNeedsLogin, -1, checkFlag},
    {"user modify <user-id> password-valid <yes|no>",
     "Marks a user's password valid, or expired (it must be changed at the next login).", setPasswordValid,
     kNeedsLogin, -1, checkFlag},
    {"user modify <user-id> sso-user <yes|no>", "Lets a user hold single sign-on credentials, or not.", setSsoUser,
     kNeedsLogin, -1, checkFlag},
    {"user modify <user-id> auth-mech <ldap|dce>", "Sets a user's authentication mechanism.", setAuthMech,
     kNeedsLogin, -1, checkAuthMech},
    {"user groups <user-id>", "Lists the groups a user belongs to.", groups, kNeedsLogin},
};

}  // namespace

// The span views the static table, so it stays valid for the life of the program.
std::span<const CommandSpec> userCommands() { return kUser; }

}  // namespace oxcli
