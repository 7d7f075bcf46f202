// oxadmin: the administrator's command-line tool. One command from the arguments, the commands
// of a file (-f), or a prompt.
#include "cli.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace oxcli {

namespace {

class StreamLines : public LineSource {
public:
    explicit StreamLines(std::istream& in) : in_(in) {}
    bool next(std::string& line) override { return static_cast<bool>(std::getline(in_, line)); }

private:
    std::istream& in_;
};

struct Arguments {
    LoginOptions login;
    bool json = false;
    bool keepGoing = false;
    bool help = false;
    std::string file;
    std::vector<std::string> command;
};

// Reads the tool's options up to the first word that is not one; 0, or the exit status of a
// usage error (already reported).
int parseArguments(int argc, char** argv, Arguments& a) {
    int i = 1;
    auto value = [&](const char* opt, std::string& out) {
        if (i + 1 >= argc) {
            std::cerr << "oxadmin: " << opt << " needs a value\n" << Shell::programUsage();
            return false;
        }
        out = argv[++i];
        return true;
    };
    bool passwordGiven = false;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string v;
        if (arg == "-a" || arg == "--user") {
            if (!value(arg.c_str(), a.login.user)) return kUsage;
        } else if (arg == "-d" || arg == "--domain") {
            if (!value(arg.c_str(), a.login.domain)) return kUsage;
        } else if (arg == "-c" || arg == "--config") {
            if (!value(arg.c_str(), a.login.config)) return kUsage;
        } else if (arg == "--password-file") {
            if (passwordGiven || !value(arg.c_str(), a.login.passwordFile)) {
                if (passwordGiven) std::cerr << "oxadmin: give one of --password-file and --password-stdin\n";
                return kUsage;
            }
            a.login.source = PasswordSource::File;
            passwordGiven = true;
        } else if (arg == "--password-stdin") {
            if (passwordGiven) {
                std::cerr << "oxadmin: give one of --password-file and --password-stdin\n";
                return kUsage;
            }
            a.login.source = PasswordSource::Stdin;
            passwordGiven = true;
        } else if (arg == "--port") {
            if (!value(arg.c_str(), v)) return kUsage;
            unsigned int port = 0;
            if (!EKBToken(v.c_str()).asUnsignedInt(port) || port == 0 || port > 65535) {
                std::cerr << "oxadmin: not a port: " << v << '\n';
                return kUsage;
            }
            a.login.port = port;
        } else if (arg == "-f" || arg == "--file") {
            if (!value(arg.c_str(), a.file)) return kUsage;
        } else if (arg == "--json") {
            a.json = true;
        } else if (arg == "--continue") {
            a.keepGoing = true;
        } else if (arg == "-h" || arg == "--help") {
            a.help = true;
        } else if (arg == "--") {
            ++i;
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "oxadmin: unknown option " << arg << '\n' << Shell::programUsage();
            return kUsage;
        } else {
            break;
        }
    }
    for (; i < argc; ++i) a.command.emplace_back(argv[i]);
    if (!a.file.empty() && !a.command.empty()) {
        std::cerr << "oxadmin: give either -f FILE or a command\n";
        return kUsage;
    }
    return kOk;
}

// One command from the arguments: each argument is one token, as the shell split them.
int oneShot(Shell& shell, const std::vector<std::string>& words) {
    TokenList line;
    std::string text;
    for (const std::string& w : words) {
        line.addToken(EKBToken(w.c_str()));
        text += (text.empty() ? "" : " ") + w;
    }
    line.setCommandLine(ZUTF8String_6_0(text));
    return shell.run(line);
}

int batch(Shell& shell, Output& out, const std::string& file, bool keepGoing) {
    std::ifstream in(file);
    if (!in) {
        out.error("cannot open " + file);
        return kFailed;
    }
    int status = kOk;
    std::string line;
    for (unsigned n = 1; std::getline(in, line) && !shell.exitRequested(); ++n) {
        out.setWhere(file + ":" + std::to_string(n) + ": ");
        const int r = shell.runText(line);
        if (r == kOk) continue;
        status = r;
        if (!keepGoing) break;
    }
    out.setWhere("");
    return status;
}

int interactive(Shell& shell, Session& session, LineSource& lines) {
    const bool tty = ::isatty(0) == 1;
    if (tty) std::cout << "oxadmin: type help for the commands, exit to leave.\n";
    int status = kOk;
    std::string line;
    for (;;) {
        if (tty) {
            const char* user = session.loggedIn() ? oxadmin_context_getuserid(session.ctx()) : nullptr;
            std::cout << "oxadmin" << (user ? std::string(" ") + user : std::string()) << "> " << std::flush;
        }
        if (!lines.next(line)) break;
        status = shell.runText(line);
        if (shell.exitRequested()) break;
    }
    if (tty) std::cout << '\n';
    // The last command's status is the session's, so a piped session can be checked by its
    // exit status.
    return status;
}

}  // namespace

}  // namespace oxcli

int main(int argc, char** argv) {
    using namespace oxcli;
    Arguments args;
    if (const int r = parseArguments(argc, argv, args); r != kOk) return r;
    Output out(args.json);
    StreamLines stdinLines(std::cin);
    Session session(args.login, out, &stdinLines);
    const Shell::Mode mode = !args.file.empty()      ? Shell::Mode::Batch
                             : !args.command.empty() ? Shell::Mode::OneShot
                                                     : Shell::Mode::Interactive;
    Shell shell(session, out, mode);
    if (args.help) {
        std::cout << Shell::programUsage() << '\n';
        return shell.help({});
    }
    switch (mode) {
        case Shell::Mode::OneShot: return oneShot(shell, args.command);
        case Shell::Mode::Batch: return batch(shell, out, args.file, args.keepGoing);
        case Shell::Mode::Interactive:
            if (!args.login.user.empty() && !session.login({}, {})) return kFailed;
            return interactive(shell, session, stdinLines);
    }
    return kOk;
}
