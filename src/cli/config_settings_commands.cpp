// config set-... | replica ... | value ...: the settings, replicas and values of a configuration
// file. With -local the tool carries the change out itself, on this machine's file, without
// logging in (a local context); without it the command goes through the logged-in context, which
// carries out only what a management server answers (value remove: the server's own
// oxmgrd.conf). set-server-password and renew-cert always need the login.
#include "cli.h"

#include <oxadmin/oxadmin.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace oxcli {

namespace {

// The context a command runs through, released when the command ends when it is its own.
class Target {
public:
    // Without -local it borrows the session's context, which ensure() logs in first when needed,
    // and leaves ctx_ null if that fails. With -local it creates a context of its own in local_
    // and needs no login. Every caller turns a null ctx() into kFailed before it calls the
    // library.
    explicit Target(Invocation& in) {
        if (!in.hasOption("local")) {
            ctx_ = in.session.ensure() ? in.session.ctx() : nullptr;
            return;
        }
        oxadmin_response rsp = nullptr;
        // A failed creation is reported through finish, which also frees rsp. ctx_ stays null, so
        // the command stops with kFailed.
        if (oxadmin_context_createlocal(nullptr, nullptr, nullptr, "local", &local_, &rsp) != OXADMIN_TRUE) {
            finish(in, "local context", OXADMIN_FALSE, rsp);
            return;
        }
        // On success the response is still allocated, so it is freed here as finish would have
        // freed it.
        oxadmin_free(rsp);
        ctx_ = local_;
    }
    // Only local_, the context this object created, is released. The session's context is left to
    // the session.
    ~Target() { oxadmin_free(local_); }
    // Copying is deleted so that two Targets can never release the same local context.
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    oxadmin_context ctx() const { return ctx_; }

private:
    // The context the command uses: either the session's or local_.
    oxadmin_context ctx_ = nullptr;
    // Owned, and non-null only with -local.
    oxadmin_context local_ = nullptr;
};

// A file names the same one whatever the directory the tool ran in; short names ("rv.conf", ...)
// stay as they are for the library to map.
std::string fileArg(const std::string& path) {
    // Only these four bare names pass through as typed. Any other name, even one without a
    // directory, is made absolute against the current directory: "my.conf" run in /opt becomes
    // /opt/my.conf.
    if (path == "rv.conf" || path == "oxmgrd.conf" || path == "oxacld.conf" || path == "rvproxy.conf") return path;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    // If the current directory cannot be resolved, the name goes through as typed.
    // lexically_normal folds "/opt/a/../b.conf" into "/opt/b.conf".
    return ec ? path : p.lexically_normal().string();
}

// Parses text in base 10 and accepts it only in [0, max]. strtol lets leading blanks and a plus
// sign through. On a rejected value out is left untouched and the message is prefixed by what.
bool number(Invocation& in, const char* what, const std::string& text, long max, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // *end catches trailing text such as "12x", and errno catches values too large for long. max
    // keeps the int cast below in range; for a port, 65536 fails.
    if (text.empty() || *end || errno || v < 0 || v > max) {
        in.out.error(std::string(what) + " takes a number from 0 to " + std::to_string(max));
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// An absent option gives 0 and success. A bad value is reported under the option's dashed name,
// e.g. "-rank takes a number from 0 to ...".
bool numberOption(Invocation& in, const char* name, long max, int& out) {
    const std::string* text = in.option(name);
    out = 0;
    return !text || number(in, (std::string("-") + name).c_str(), *text, max, out);
}

// One numeric setting: "config <what> <cfg-file> <number>".
template <oxadmin_boolean (*Set)(oxadmin_context, const char*, int, oxadmin_response*)>
int numeric(Invocation& in, const char* what, long max) {
    // The number is checked before the Target is built, so a malformed value never triggers a
    // login or a local context.
    int value = 0;
    if (!number(in, what, in.arg(1), max, value)) return kUsage;
    Target t(in);
    if (!t.ctx()) return kFailed;
    oxadmin_response rsp = nullptr;
    return done(in, what, Set(t.ctx(), fileArg(in.arg(0)).c_str(), value, &rsp), rsp);
}

// The port value is bounded to 0..65535; the other two settings are bounded to 7300 days and 86400
// seconds.
int setPort(Invocation& in) { return numeric<oxadmin_cfg_setport2>(in, "config set-port", 65535); }
int setPwdLife(Invocation& in) { return numeric<oxadmin_cfg_setkeyringpwd2>(in, "config set-pwd-life", 7300); }
int setSslTimeout(Invocation& in) {
    return numeric<oxadmin_cfg_setssltimeout2>(in, "config set-ssl-timeout", 86400);
}

// boolValue takes yes/no, true/false, on/off or 1/0 and rejects anything else before any context
// exists.
int setListening(Invocation& in) {
    unsigned int on = 0;
    if (!boolValue(in, in.arg(1), on)) return kUsage;
    Target t(in);
    if (!t.ctx()) return kFailed;
    oxadmin_response rsp = nullptr;
    return done(in, "config set-listening",
                oxadmin_cfg_setlistening2(t.ctx(), fileArg(in.arg(0)).c_str(), on, &rsp), rsp);
}

// Both the configuration file and the certificate file go through fileArg, so a relative
// certificate name resolves against the directory the tool ran in.
int setApplCert(Invocation& in) {
    Target t(in);
    if (!t.ctx()) return kFailed;
    oxadmin_response rsp = nullptr;
    return done(in, "config set-appl-cert",
                oxadmin_cfg_setapplicationcert2(t.ctx(), fileArg(in.arg(0)).c_str(), fileArg(in.arg(1)).c_str(),
                                                &rsp),
                rsp);
}

// Always runs through the logged-in session, never a Target, so -local does not apply here.
int setServerPassword(Invocation& in) {
    // The password comes from the second value when one is given and non-empty; otherwise it is
    // asked for on the terminal, twice.
    std::string password = in.values.size() > 1 && !in.values[1].empty() ? in.arg(1) : "";
    if (password.empty() && !askNewPassword(in, "the server", password)) return kFailed;
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok =
        oxadmin_cfg_setsvrpwd(in.session.ctx(), fileArg(in.arg(0)).c_str(), password.c_str(), &rsp);
    // The copy is zeroed once the call returns, on success and failure alike, before the result is
    // reported.
    std::fill(password.begin(), password.end(), '\0');
    return done(in, "config set-server-password", ok, rsp);
}

// Like set-server-password, this uses the session's context and needs the login.
int renewCert(Invocation& in) {
    oxadmin_response rsp = nullptr;
    return done(in, "config renew-cert",
                oxadmin_cfg_renewservercert2(in.session.ctx(), fileArg(in.arg(0)).c_str(), &rsp), rsp);
}

// Both options are parsed before any context exists. Rank is bounded by INT_MAX so that the cast
// to int in number cannot overflow.
int replicaAdd(Invocation& in) {
    int port = 0, rank = 0;
    if (!numberOption(in, "port", 65535, port) || !numberOption(in, "rank", INT_MAX, rank)) return kUsage;
    Target t(in);
    if (!t.ctx()) return kFailed;
    oxadmin_response rsp = nullptr;
    return done(in, "config replica add",
                oxadmin_cfg_addreplica2(t.ctx(), fileArg(in.arg(0)).c_str(), in.arg(1).c_str(), port, rank, &rsp),
                rsp);
}

// Same parsing as replica add; an absent option is passed as 0 here too.
int replicaChange(Invocation& in) {
    int port = 0, rank = 0;
    if (!numberOption(in, "port", 65535, port) || !numberOption(in, "rank", INT_MAX, rank)) return kUsage;
    Target t(in);
    if (!t.ctx()) return kFailed;
    oxadmin_response rsp = nullptr;
    return done(in, "config replica change",
                oxadmin_cfg_chgreplica2(t.ctx(), fileArg(in.arg(0)).c_str(), in.arg(1).c_str(), port, rank, &rsp),
                rsp);
}

int replicaRemove(Invocation& in) {
    Target t(in);
    if (!t.ctx()) return kFailed;
    oxadmin_response rsp = nullptr;
    return done(in, "config replica remove",
                oxadmin_cfg_rmvreplica2(t.ctx(), fileArg(in.arg(0)).c_str(), in.arg(1).c_str(), &rsp), rsp);
}

// The pointers point into v's strings, so v must outlive the result and stay unchanged.
// valueRemove keeps its option values in a named local for this reason.
std::vector<const char*> pointers(const std::vector<std::string>& v) {
    std::vector<const char*> out;
    for (const std::string& s : v) out.push_back(s.c_str());
    return out;
}

int valueGet(Invocation& in) {
    Target t(in);
    if (!t.ctx()) return kFailed;
    unsigned long count = 0;
    char** values = nullptr;
    oxadmin_response rsp = nullptr;
    if (oxadmin_cfg_getvalue(t.ctx(), fileArg(in.arg(0)).c_str(), in.arg(1).c_str(), in.arg(2).c_str(), &count,
                             &values, &rsp) != OXADMIN_TRUE) {
        // Even on failure, the list goes through takeStrings, which frees whatever the call
        // returned and copies nothing from a null list.
        takeStrings(values, static_cast<unsigned int>(count));
        return finish(in, "config value get", OXADMIN_FALSE, rsp);
    }
    oxadmin_free(rsp);
    Record r;
    // takeStrings copies the library's strings and then frees them; a count of 0 gives an empty
    // list.
    r.list("values", takeStrings(values, static_cast<unsigned int>(count)));
    r.setBare(true);
    in.out.print(r);
    return kOk;
}

int valueSet(Invocation& in) {
    Target t(in);
    if (!t.ctx()) return kFailed;
    // Value 3 is the parenthesised list that the dispatcher builds. A single value typed without
    // parentheses arrives as a one-item list.
    std::vector<const char*> values = pointers(in.values[3]);
    oxadmin_response rsp = nullptr;
    return done(in, "config value set",
                oxadmin_cfg_setvalue(t.ctx(), fileArg(in.arg(0)).c_str(), in.arg(1).c_str(), in.arg(2).c_str(),
                                     static_cast<int>(values.size()), values.data(), in.hasOption("append") ? 1u : 0u,
                                     in.hasOption("obfuscate") ? 1u : 0u, &rsp),
                rsp);
}

// value remove <cfg-file> <stanza> [<key> [values]]: the stanza, the key, or some of its values.
int valueRemove(Invocation& in) {
    Target t(in);
    if (!t.ctx()) return kFailed;
    const std::string* key = in.option("key");
    // Each -value option gives one entry. With none, a null list and a count of 0 are passed,
    // which the usage describes as removing the whole key, or the whole stanza without -key.
    const std::vector<std::string> named = in.optionValues("value");
    std::vector<const char*> values = pointers(named);
    oxadmin_response rsp = nullptr;
    return done(in, "config value remove",
                oxadmin_cfg_removevalue(t.ctx(), fileArg(in.arg(0)).c_str(), in.arg(1).c_str(),
                                        key ? key->c_str() : nullptr, static_cast<int>(values.size()),
                                        values.empty() ? nullptr : values.data(), &rsp),
                rsp);
}

// Rows with flags 0 need no login from the dispatcher; their Target logs in only when -local is
// absent. The hidden set-server-password row lets the line without <password> match too.
const CommandSpec kSettings[] = {
    {"config set-port [-local] <cfg-file> <port>",
     "Sets a configured server's listening port (0 only while it does not listen). -local changes this\n"
     "machine's file itself, without logging in; so do the other settings.",
     setPort, 0},
    {"config set-listening [-local] <cfg-file> <yes|no>",
     "Turns a configured server's listening on or off (on needs a listening port).", setListening, 0},
    {"config set-pwd-life [-local] <cfg-file> <days>",
     "Gives a configured server's key database a new random password (and stash) that lives <days>\n"
     "days (0: 730).",
     setPwdLife, 0},
    {"config set-ssl-timeout [-local] <cfg-file> <seconds>",
     "Sets a configured server's SSL session timeout (0: 7200, at most 86400).", setSslTimeout, 0},
    {"config set-appl-cert [-local] <cfg-file> <cert-file>",
     "Trusts the Base64 or PEM certificate of <cert-file> in a configured server's key database.", setApplCert,
     0},
    {"config set-server-password <cfg-file> <password>",
     "Changes the password of a configured server's account at the management server and keeps it,\n"
     "protected, in its configuration file. Without <password> it is asked for twice, without echo.",
     setServerPassword, kNeedsLogin, 1},
    {"config set-server-password <cfg-file>", "", setServerPassword, kNeedsLogin | kHidden},
    {"config renew-cert <cfg-file>",
     "Gives a configured server a new key and certificate from the domain CA in its key database.", renewCert,
     kNeedsLogin},
    {"config replica add [-local] [-port <port>] [-rank <rank>] <cfg-file> <host>",
     "Adds an authorization server replica (port 7136 and rank 10 unless given).", replicaAdd, 0},
    {"config replica change [-local] [-port <port>] [-rank <rank>] <cfg-file> <host>",
     "Changes a replica's port or rank (what is not given stays).", replicaChange, 0},
    {"config replica remove [-local] <cfg-file> <host>", "Removes a replica (a missing one is not an error).",
     replicaRemove, 0},
    {"config value get [-local] <cfg-file> <stanza> <key>", "Shows the values of a key, one a line.", valueGet, 0},
    {"config value set [-local] [-append] [-obfuscate] <cfg-file> <stanza> <key> ( <value> )",
     "Sets a key to a value, or a list of values in parentheses; -append adds them after the key's\n"
     "values; -obfuscate keeps them encrypted in the file.",
     valueSet, 0},
    {"config value remove [-local] [-key <key>] [-value <value>] <cfg-file> <stanza>",
     "Removes the given values of -key (each -value once), the whole key without -value, or the\n"
     "whole stanza without -key. Without -local it goes to the management server, which removes a\n"
     "setting of its own oxmgrd.conf (back to its default at its next start).",
     valueRemove, 0},
};

}  // namespace

// The span points into a static table, so the row pointers that Shell keeps stay valid for the
// program's life.
std::span<const CommandSpec> configSettingCommands() { return kSettings; }

}  // namespace oxcli
