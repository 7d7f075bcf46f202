// The oxadmin tool as a person at a terminal and a long session meet it: prompts without echo,
// the line editor, completion (the prompt's and the shell's), kept login sessions and a new login
// after the server closed an idle connection.
#include "cli_fixture.h"
#include "support/file_text.h"

namespace oxcli_test {
namespace {

// The tool on a pseudo-terminal: it prompts for the password, and the terminal does not echo it.
TEST_F(CliTest, PasswordPromptOnTheTerminalDoesNotEcho) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    std::vector<std::string> all{OXADMIN_CLI_BINARY};
    for (const std::string& a : login()) all.push_back(a);
    all.insert(all.end(), {"context", "show"});
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A new session whose controlling terminal is the pseudo-terminal.
        ::setsid();
        const int fd = ::open(slave.c_str(), O_RDWR);
        if (fd < 0 || ::dup2(fd, 0) < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
        ::execv(OXADMIN_CLI_BINARY, argv.data());
        ::_exit(127);
    }
    std::string transcript;
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[512];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;  // the tool exited and closed the terminal
            transcript.append(buf, static_cast<std::size_t>(n));
        }
        if (!sent && transcript.find("Password for " + server_->adminUser() + ": ") != std::string::npos) {
            const std::string line = server_->adminPassword() + "\n";
            ASSERT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            sent = true;
        }
    }
    // The terminal closes just before the process ends: give it a bounded moment to exit.
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1000 && (done = ::waitpid(pid, &status, WNOHANG)) == 0; ++i) std::this_thread::sleep_for(10ms);
    if (done != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(master);
    EXPECT_TRUE(sent) << transcript;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << transcript;
    EXPECT_NE(transcript.find("user registry:"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find(server_->adminPassword()), std::string::npos) << transcript;
}

// oxadmin login keeps a login session in a private file; later runs need neither the user nor a
// password, a session the server refuses is removed, and logout drops it. OXADMIN_CONFIG names
// the configuration.
TEST_F(CliTest, LoginKeepsASessionForLaterRuns) {
    const std::string cache = dir_ + "/cache/session";
    const std::vector<std::string> env = {"OXADMIN_SESSION=" + cache, "OXADMIN_CONFIG=" + server_->clientRvConf()};
    const std::vector<std::string> port = {"--port", std::to_string(server_->port())};
    std::vector<std::string> args = port;
    args.insert(args.end(), {"-a", server_->adminUser(), "--password-file", passwordFile_, "login"});
    ToolResult r = tool(args, "", env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("session file: " + cache), std::string::npos) << r.out;
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(cache).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string kept = test_support::fileText(cache);
    EXPECT_EQ(kept.find(server_->adminPassword()), std::string::npos);

    args = port;
    args.insert(args.end(), {"--json", "context", "show"});
    r = tool(args, "", env);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("\"user\":\"" + server_->adminUser() + "\""), std::string::npos) << r.out;

    // A session that does not check is refused and removed; the message says how to log in.
    std::string forged = kept;
    const std::size_t at = forged.find("session=") + 30;
    forged[at] = forged[at] == '0' ? '1' : '0';
    writeFile(cache, forged);
    args = port;
    args.insert(args.end(), {"context", "show"});
    r = tool(args, "", env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("0x15E40071"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("log in again with: oxadmin -a " + server_->adminUser() + " login"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(cache));

    writeFile(cache, kept);
    r = tool({"logout"}, "", env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(cache));
    r = tool(args, "", env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not logged in"), std::string::npos) << r.err;
}

// A list of members of which some belong already; a user deleted and made again; a DN that
// takes the domain's suffix.

// A session outliving the server's idle time-out goes on: the command after the pause runs on a
// new connection, and the person sees no failure.
TEST_F(CliTest, LogsInAgainAfterTheServerClosedAnIdleConnection) {
    oxmgrd_it::LiveServer idle;
    ASSERT_TRUE(idle.ok()) << idle.error();
    ASSERT_EQ(idle.stop(), 0);
    const std::string conf = idle.dataDir() + "/oxmgrd.conf";
    std::string text = test_support::fileText(conf);
    for (std::size_t at; (at = text.find("read-timeout = 300")) != std::string::npos;)
        text.replace(at, 18, "read-timeout = 1");
    writeFile(conf, text);
    ASSERT_TRUE(idle.restart()) << idle.error();

    // The commands come through a pipe, the second after the time-out.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string base = dir_ + "/idle";
    std::vector<std::string> all{OXADMIN_CLI_BINARY, "-c", idle.clientRvConf(), "--port", std::to_string(idle.port()),
                                 "-a", idle.adminUser(), "--password-file", passwordFile_};
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    posix_spawn_file_actions_addopen(&fa, 1, (base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, (base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, OXADMIN_CLI_BINARY, &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[0]);
    const std::string line = "context show\n";
    ASSERT_EQ(::write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(::write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string out = test_support::fileText(base + ".out"), err = test_support::fileText(base + ".err");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    EXPECT_EQ(count(out, "user registry:"), 2) << out;
    EXPECT_EQ(err.find("failed"), std::string::npos) << err;
}

// Passwords are asked for twice without echo when they are left out of the line; a password on
// the command line draws a warning.

// Passwords are asked for twice without echo when they are left out of the line; a password on
// the command line draws a warning.
TEST_F(CliTest, PasswordsLeftOutAreAskedForTwice) {
    const std::string pw = "Pty-pass-12345";
    ToolResult r = onTerminal(withPasswordFile({"user", "create", "cli-pty", "cn=cli-pty", "Pty", "User"}),
                              {{"New password for cli-pty: ", pw}, {"Again: ", pw}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find(pw), std::string::npos) << r.out;
    r = onTerminal(withPasswordFile({"user", "modify", "cli-pty", "password"}),
                   {{"New password for cli-pty: ", pw}, {"Again: ", pw + "x"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("the two passwords differ: nothing was changed"), std::string::npos) << r.out;
    // Without a terminal there is nothing to ask on.
    r = tool(withPasswordFile({"user", "modify", "cli-pty", "password"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no terminal to ask for the password on"), std::string::npos) << r.err;
    r = tool(withPasswordFile({"user", "modify", "cli-pty", "password", "Pty-pass-67890"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("can be seen by other users in the process list"), std::string::npos) << r.err;
    r = tool(withPasswordFile({"user", "delete", "-registry", "cli-pty"}));
    EXPECT_EQ(r.status, 0) << r.err;
}

// The prompt on a terminal: Tab completes keywords, Ctrl-C drops the line and not the session,
// Up recalls, and the history is kept for the next run without the passwords.

// The prompt on a terminal: Tab completes keywords, Ctrl-C drops the line and not the session,
// Up recalls, and the history is kept for the next run without the passwords.
TEST_F(CliTest, PromptCompletesCancelsAndKeepsHistory) {
    const std::string history = dir_ + "/history";
    const std::vector<std::string> env = {"OXADMIN_HISTORY=" + history};
    // A fresh prompt, not one redrawn while a line is edited.
    const std::string prompt = "\noxadmin " + server_->adminUser() + "> ";
    ToolResult r = onTerminal(withPasswordFile({}),
                              {{prompt, "cont\t\t"},
                               {prompt, "user show nobody\x03"},
                               {prompt, "user modify nobody-here password Pw-Secret-9"},
                               {prompt, "olicy get max-lx\x7f\x01p\x05\t"},
                               {prompt, "exit"}},
                              env);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("user registry:"), std::string::npos) << "completed to context show\n" << r.out;
    EXPECT_NE(r.out.find("^C"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("max-login-failures: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Pw-Secret-9\r\noxadmin"), std::string::npos);
    const std::string kept = test_support::fileText(history);
    EXPECT_NE(kept.find("context show\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("user modify nobody-here password\n"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("Pw-Secret-9"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("user show nobody"), std::string::npos) << "a dropped line is not kept\n" << kept;
    EXPECT_EQ(std::filesystem::status(history).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The next run recalls the lines of the previous one with Up (exit, then the policy line).
    r = onTerminal(withPasswordFile({}), {{prompt, "\x1b[A\x1b[A"}, {prompt, "exit"}}, env);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("max-login-failures: "), std::string::npos) << r.out;
}

// bash completion asks the tool, which answers from its command tables; after an option that
// takes a file it offers nothing, so that bash completes file names.

// bash completion asks the tool, which answers from its command tables; after an option that
// takes a file it offers nothing, so that bash completes file names.
TEST_F(CliTest, ShellCompletionComesFromTheCommandTables) {
    const std::string script = std::string(OXADMIN_SOURCE_DIR) + "/dist/completion/oxadmin.bash";
    auto complete = [&](const std::string& words, int cword) {
        const std::string text = "source " + script + "; COMP_WORDS=(" + OXADMIN_CLI_BINARY + " " + words +
                                 "); COMP_CWORD=" + std::to_string(cword) + "; _oxadmin; echo \"${COMPREPLY[*]}\"";
        return oxmgrd_it::runProgram("/bin/bash", {"-c", text}).output;
    };
    EXPECT_EQ(complete("us cr", 2), "create\n");
    EXPECT_EQ(complete("-c rv.conf pol set max-l", 5), "max-login-failures\n");
    EXPECT_EQ(complete("user create -g", 3), "-group -gsouser\n");
    EXPECT_EQ(complete("--js", 1), "--json\n");
    EXPECT_EQ(complete("-c ''", 2), "\n");
    EXPECT_EQ(complete("user frob ''", 3), "\n");
}

}  // namespace
}  // namespace oxcli_test
