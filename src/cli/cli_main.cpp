// oxadmin: the administrator's command-line tool. One command from the arguments, the commands
// of a file (-f), or a prompt.
#include "cli.h"

#include "runtime/zutil/secret.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace oxcli {

namespace {

// Lines of a stream, counted: error messages name the line they come from.
class StreamLines : public LineSource {
public:
    explicit StreamLines(std::istream& in) : in_(in) {}
    bool next(std::string& line) override {
        if (!std::getline(in_, line)) return false;
        ++count_;
        return true;
    }
    unsigned count() const { return count_; }

private:
    std::istream& in_;
    unsigned count_ = 0;
};

struct Arguments {
    LoginOptions login;
    bool json = false;
    bool keepGoing = false;
    bool dryRun = false;
    bool complete = false;
    bool help = false;
    bool version = false;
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
        } else if (arg == "--dry-run") {
            a.dryRun = true;
        } else if (arg == "-h" || arg == "--help") {
            a.help = true;
        } else if (arg == "--complete") {
            // For the shells' completion: everything after it are the words typed so far.
            a.complete = true;
            for (++i; i < argc; ++i)
                if (std::string(argv[i]) != "--" || !a.command.empty()) a.command.emplace_back(argv[i]);
            return kOk;
        } else if (arg == "--version") {
            a.version = true;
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

bool isCommandLine(const std::string& line) {
    const std::size_t at = line.find_first_not_of(" \t\r");
    return at != std::string::npos && line[at] != '#';
}

// The commands of a file or of piped input, one a line. The run stops at the first failure unless
// keepGoing; a batch in which some commands succeeded and others failed is partly done.
int batch(Shell& shell, Output& out, StreamLines& lines, const std::string& name, bool keepGoing) {
    int status = kOk;
    bool succeeded = false, failed = false;
    std::string line;
    while (!shell.exitRequested() && lines.next(line)) {
        out.setWhere(name, lines.count());
        const int r = shell.runText(line);
        if (r == kOk) {
            succeeded = succeeded || isCommandLine(line);
            continue;
        }
        failed = true;
        status = std::max(status, r);
        if (!keepGoing) break;
    }
    out.setWhere("", 0);
    if (shell.dryRun()) {
        if (!out.json())
            std::cerr << "oxadmin: " << name << ": " << lines.count() << " lines checked"
                      << (failed ? ", errors above" : ", no errors") << "; nothing was sent to the server\n";
        return status;
    }
    return failed && succeeded ? kPartlyDone : status;
}

int interactive(Shell& shell, Session& session) {
    std::cout << "oxadmin: type help for the commands (Tab completes), exit to leave.\n" << std::flush;
    LineEditor editor(shell, [&session] {
        const char* user = session.loggedIn() ? oxadmin_context_getuserid(session.ctx()) : nullptr;
        return "oxadmin" + (user ? std::string(" ") + user : std::string()) + "> ";
    });
    // Ctrl-C drops the line being typed (the editor reads it as a key); a command that runs is not
    // interrupted by it either, so that a key typed ahead does not end the session.
    ::signal(SIGINT, SIG_IGN);
    int status = kOk;
    std::string line;
    while (editor.next(line)) {
        const std::size_t before = shell.history().size();
        status = shell.runText(line);
        if (shell.history().size() > before) editor.remember(shell.history().back());
        if (shell.exitRequested()) break;
    }
    // The last command's status is the session's.
    return status;
}

// The words that may follow words (the last one, perhaps empty, being completed), one a line: the
// tool's options before the command, then keywords and option names from the command tables.
// Nothing after an option that takes a file or a value, so that the shell completes file names.
int complete(const std::vector<std::string>& typed) {
    static const char* const valued[] = {"-a", "--user", "-d", "--domain", "-c", "--config", "--password-file",
                                         "--port", "-f", "--file"};
    static const char* const options[] = {"--user", "--domain", "--config", "--password-file", "--password-stdin",
                                          "--port", "--file", "--json", "--continue", "--dry-run", "--help",
                                          "--version"};
    std::vector<std::string> words(typed.begin(), typed.end() - (typed.empty() ? 0 : 1));
    const std::string partial = typed.empty() ? std::string() : typed.back();
    std::size_t at = 0;
    for (; at < words.size() && words[at].starts_with("-"); ++at)
        if (std::find(std::begin(valued), std::end(valued), words[at]) != std::end(valued)) ++at;
    if (at > words.size() ||
        (!words.empty() && at == words.size() &&
         std::find(std::begin(valued), std::end(valued), words.back()) != std::end(valued)))
        return kOk;
    std::vector<std::string> out;
    if (at == words.size() && partial.starts_with("-")) out.assign(std::begin(options), std::end(options));
    Output quiet(false);
    Session session(LoginOptions{}, quiet, nullptr);
    Shell shell(session, quiet, Shell::Mode::OneShot);
    for (const std::string& c : shell.completions({words.begin() + static_cast<std::ptrdiff_t>(at), words.end()}))
        out.push_back(c);
    for (const std::string& c : out)
        if (c.starts_with(partial)) std::cout << c << '\n';
    return kOk;
}

// The client configuration when -c is not given: OXADMIN_CONFIG, then the user's own file, then
// (empty) the installation's, which the library finds by itself.
std::string findConfig() {
    if (const char* env = std::getenv("OXADMIN_CONFIG"); env && *env) return env;
    const std::string own = userConfigPath();
    std::error_code ec;
    if (!own.empty() && std::filesystem::exists(own, ec)) return own;
    return {};
}

}  // namespace

}  // namespace oxcli

int main(int argc, char** argv) {
    using namespace oxcli;
    Arguments args;
    if (const int r = parseArguments(argc, argv, args); r != kOk) return r;
    if (args.complete) return complete(args.command);
    if (args.version) {
        std::cout << "oxadmin " OXADMIN_VERSION_STRING "\n";
        return kOk;
    }
    if (args.login.config.empty()) args.login.config = findConfig();
    // One spelling of the file, so that a kept login session is found whichever way it is named.
    if (std::error_code ec; !args.login.config.empty()) {
        const std::string canonical = std::filesystem::weakly_canonical(args.login.config, ec).string();
        if (!ec) args.login.config = canonical;
    }
    Output out(args.json);
    StreamLines stdinLines(std::cin);
    Session session(args.login, out, &stdinLines);
    const bool fromStdin = args.file == "-" || (args.file.empty() && args.command.empty() && ::isatty(0) != 1);
    const Shell::Mode mode = !args.file.empty()      ? Shell::Mode::Batch
                             : !args.command.empty() ? Shell::Mode::OneShot
                                                     : Shell::Mode::Interactive;
    Shell shell(session, out, mode);
    shell.setDryRun(args.dryRun);
    if (args.help) {
        std::cout << Shell::programUsage() << '\n';
        return shell.help({});
    }
    if (args.dryRun && args.login.source == PasswordSource::Stdin && fromStdin) {
        // The password line is not a command; nothing logs in.
        std::string secret;
        stdinLines.next(secret);
        oxrt::wipe(secret);
    }
    if (mode == Shell::Mode::OneShot) return oneShot(shell, args.command);
    // The password is the first line of the input, before the commands.
    if (fromStdin && !args.dryRun && args.login.source == PasswordSource::Stdin && !session.login({}, {}))
        return out.end(kFailed);
    if (fromStdin) return batch(shell, out, stdinLines, "-", args.keepGoing || args.dryRun);
    if (mode == Shell::Mode::Batch) {
        std::ifstream in(args.file);
        if (!in) {
            out.error("cannot open " + args.file + ": " + std::strerror(errno));
            return out.end(kFailed);
        }
        StreamLines lines(in);
        return batch(shell, out, lines, args.file, args.keepGoing || args.dryRun);
    }
    if (!args.login.user.empty() && !args.dryRun && !session.login({}, {})) return out.end(kFailed);
    return interactive(shell, session);
}
