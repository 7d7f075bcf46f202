// The commands of the tool itself (help, history, exit) and of the session (login, logout,
// context show).
#include "cli.h"

#include <sstream>

namespace oxcli {

namespace {

int helpCmd(Invocation& in) {
    std::vector<std::string> words;
    for (const auto& v : in.values) words.insert(words.end(), v.begin(), v.end());
    return in.shell.help(words);
}

int exitCmd(Invocation& in) {
    in.shell.requestExit();
    return kOk;
}

int historyCmd(Invocation& in) {
    std::ostringstream text;
    const auto& lines = in.shell.history();
    for (std::size_t i = 0; i < lines.size(); ++i) text << "  " << i + 1 << "  " << lines[i] << '\n';
    in.out.info(text.str());
    return kOk;
}

int loginCmd(Invocation& in) {
    const std::string* user = in.option("a");
    const std::string* domain = in.option("d");
    if (!user && in.session.options().user.empty()) {
        in.out.error("no user: login -a USER");
        return kUsage;
    }
    if (!in.session.login(user ? *user : std::string(), domain ? *domain : std::string())) return kFailed;
    in.out.done();
    return kOk;
}

int logoutCmd(Invocation& in) {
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
    return r < sizeof names / sizeof names[0] ? names[r] : "unknown";
}

int contextShow(Invocation& in) {
    oxadmin_context ctx = in.session.ctx();
    unsigned int registry = 0;
    oxadmin_response rsp = nullptr;
    if (oxadmin_context_getuserreg(ctx, &registry, &rsp) != OXADMIN_TRUE) return finish(in, "user registry query", 0, rsp);
    oxadmin_free(rsp);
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
     "Logs in (again) as the user given, or as the user of the -a option of the tool. The password is\n"
     "read without echo from the terminal, or as the tool's --password-file or --password-stdin say.",
     loginCmd, kInteractiveOnly},
    {"logout", "Logs out; login starts a new session.", logoutCmd, kInteractiveOnly},
    {"context show",
     "Shows the session: user, domain, management domain, server, port, code set and the server's\n"
     "user registry.",
     contextShow, kNeedsLogin},
};

}  // namespace

std::span<const CommandSpec> shellCommands() { return kShell; }
std::span<const CommandSpec> contextCommands() { return kContext; }

}  // namespace oxcli
