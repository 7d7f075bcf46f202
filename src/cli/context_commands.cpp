// The commands of the tool itself (help, history, exit) and of the session (login, logout,
// context show).
#include "cli.h"

#include "runtime/zutil/secret.h"

#include <oxadmin/azn.h>

#include <ctime>
#include <sstream>

namespace oxcli {

namespace {

// Flattens all placeholder values into one word list. Whichever help row matched, "help user list"
// passes ["user", "list"] to Shell::help.
int helpCmd(Invocation& in) {
    std::vector<std::string> words;
    for (const auto& v : in.values) words.insert(words.end(), v.begin(), v.end());
    return in.shell.help(words);
}

// Only asks the shell to stop. kInteractiveOnly makes the dispatcher reject the command outside
// the interactive mode.
int exitCmd(Invocation& in) {
    in.shell.requestExit();
    return kOk;
}

int historyCmd(Invocation& in) {
    std::ostringstream text;
    const auto& lines = in.shell.history();
    // Numbering starts at 1, the same numbering that "!N" in runText uses.
    for (std::size_t i = 0; i < lines.size(); ++i) text << "  " << i + 1 << "  " << lines[i] << '\n';
    in.out.info(text.str());
    return kOk;
}

// At the prompt: logs in again. Elsewhere: logs in with the password and keeps a login session
// from the server, which later runs use in place of the password.
int loginCmd(Invocation& in) {
    const std::string* user = in.option("a");
    const std::string* domain = in.option("d");
    if (!user && in.session.options().user.empty()) {
        in.out.error("no user: login -a USER");
        return kUsage;
    }
    // Interactive logins only replace the session. One-shot and batch runs also store a reusable
    // login session.
    const bool keep = in.shell.mode() != Shell::Mode::Interactive;
    if (!in.session.login(user ? *user : std::string(), domain ? *domain : std::string(), keep)) return kFailed;
    if (!keep) {
        in.out.done();
        return kOk;
    }
    unsigned int count = 0;
    char** results = nullptr;
    azn_attrlist_h_t attrs = 0;
    azn_attrlist_create(&attrs);
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok =
        oxadmin_server_performtask(in.session.ctx(), "", "session issue", nullptr, &attrs, &count, &results, &rsp);
    std::vector<std::string> lines = takeStrings(results, count);
    unsigned long expires = 0;
    azn_attrlist_get_entry_ulong_value(attrs, "expires", 0, &expires);
    azn_attrlist_delete(&attrs);
    SavedSession saved;
    for (std::string& l : lines) {
        if (l.starts_with("session: ")) saved.secret = l.substr(9);
        // Every returned line is wiped, whether or not it held the secret, and before ok is
        // checked, so a failed task leaves no copy.
        oxrt::wipe(l);
    }
    if (finish(in, "login session", ok, rsp) != kOk) return kFailed;
    const LoginOptions& o = in.session.options();
    saved.user = o.user;
    saved.domain = o.domain;
    saved.config = o.config;
    saved.port = o.port;
    saved.expires = static_cast<long long>(expires);
    std::string error;
    // An empty secret skips saveSession and leaves error empty, so the message reads "the server
    // sent none".
    const bool stored = !saved.secret.empty() && saveSession(saved, error);
    // The secret is wiped after the save attempt, whether or not the save succeeded.
    oxrt::wipe(saved.secret);
    if (!stored) {
        in.out.error("the login session cannot be kept: " + (error.empty() ? "the server sent none" : error));
        return kFailed;
    }
    char until[32] = "";
    const std::time_t t = static_cast<std::time_t>(expires);
    std::tm local{};
    // The format produces 19 characters plus the terminator, well within 32. If localtime_r fails,
    // "expires" shows empty.
    if (localtime_r(&t, &local)) std::strftime(until, sizeof until, "%Y-%m-%d %H:%M:%S", &local);
    Record r;
    r.text("user", o.user);
    r.text("server", in.session.server());
    r.text("session file", sessionPath());
    r.text("expires", until);
    in.out.print(r);
    return kOk;
}

int logoutCmd(Invocation& in) {
    // Outside the prompt, no live session exists to end; only the stored session file is dropped.
    if (in.shell.mode() != Shell::Mode::Interactive) {
        // The saved session; without one there is nothing to do.
        if (!dropSession()) in.out.note("no saved login session (" + sessionPath() + ")");
        in.out.done();
        return kOk;
    }
    if (!in.session.loggedIn()) {
        in.out.error("not logged in");
        return kFailed;
    }
    in.session.logout(true);
    in.out.done();
    return kOk;
}

const char* registryName(unsigned int r) {
    static const char* const names[] = {"unknown", "LDAP", "Active Directory", "Keystone",
                                        "Active Directory (multiple domains)"};
    // The registry code indexes the five names. Any code past the table shows "unknown".
    return r < sizeof names / sizeof names[0] ? names[r] : "unknown";
}

int contextShow(Invocation& in) {
    oxadmin_context ctx = in.session.ctx();
    unsigned int registry = 0;
    oxadmin_response rsp = nullptr;
    // A failed query is reported through finish, which frees rsp.
    if (oxadmin_context_getuserreg(ctx, &registry, &rsp) != OXADMIN_TRUE) return finish(in, "user registry query", 0, rsp);
    oxadmin_free(rsp);
    // Null strings from the context show as empty.
    auto s = [](const char* p) { return std::string(p ? p : ""); };
    Record r;
    r.text("user", s(oxadmin_context_getuserid(ctx)));
    r.text("domain", s(oxadmin_context_getdomainid(ctx)));
    r.text("management domain", s(oxadmin_context_getmgmtdomainid(ctx)));
    r.flag("in management domain", oxadmin_context_domainismanagement(ctx) == OXADMIN_TRUE);
    r.text("server", s(oxadmin_context_getmgmtsvrhost(ctx)));
    r.number("port", oxadmin_context_getmgmtsvrport(ctx));
    r.text("code set", s(oxadmin_context_getcodeset(ctx)));
    r.text("user registry", registryName(registry));
    in.out.print(r);
    return kOk;
}

// The two hidden help rows let help take up to three words without listing duplicate usages.
const CommandSpec kShell[] = {
    {"help", "Lists the commands.", helpCmd, 0},
    {"help <command>", "Shows the usage and description of the commands that begin with the words given.",
     helpCmd, 0},
    {"help <command> <subcommand>", "", helpCmd, kHidden},
    {"help <command> <subcommand> <word>", "", helpCmd, kHidden},
    {"exit", "Ends the session (logs out).", exitCmd, kInteractiveOnly},
    {"quit", "Ends the session (logs out).", exitCmd, kInteractiveOnly | kHidden},
    {"history", "Lists the commands of this session (passwords masked); !N repeats line N.", historyCmd,
     kInteractiveOnly},
};

const CommandSpec kContext[] = {
    {"login [-a <user-id>] [-d <domain>]",
     "Logs in as the user given, or as the user of the -a option of the tool. The password is read\n"
     "without echo from the terminal, or as the tool's --password-file or --password-stdin say.\n"
     "At the prompt it logs in again. Run as a command (oxadmin -a USER login) it also keeps a login\n"
     "session from the server in a private file (8 hours): later runs need neither -a nor a password\n"
     "until it expires or logout drops it.",
     loginCmd, 0},
    {"logout",
     "At the prompt: logs out; login starts a new session. Run as a command: drops the kept login\n"
     "session.",
     logoutCmd, 0},
    {"context show",
     "Shows the session: user, domain, management domain, server, port, code set and the server's\n"
     "user registry.",
     contextShow, kNeedsLogin},
};

}  // namespace

// Both spans point into static tables, which Shell's entries refer to.
std::span<const CommandSpec> shellCommands() { return kShell; }
std::span<const CommandSpec> contextCommands() { return kContext; }

}  // namespace oxcli
