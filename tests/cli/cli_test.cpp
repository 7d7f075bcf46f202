// The oxadmin tool as an administrator uses it: one-shot commands, batch files and piped
// interactive sessions against a live oxmgrd, looking only at what the tool prints and its exit
// status.
#include "live_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct ToolResult {
    int status = -1;  // -1: killed after the time limit
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new oxmgrd_it::LiveServer();
        char tmpl[] = "/tmp/oxadmin-cli.XXXXXX";
        dir_ = ::mkdtemp(tmpl) ? tmpl : "";
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    void SetUp() override {
        ASSERT_TRUE(server_->ok()) << server_->error();
        ASSERT_FALSE(dir_.empty());
        passwordFile_ = dir_ + "/admin.pw";
        writeFile(passwordFile_, server_->adminPassword() + "\n");
    }

    // The options every run logs in with, up to the password.
    std::vector<std::string> login() const {
        return {"-c", server_->clientRvConf(), "--port", std::to_string(server_->port()), "-a", server_->adminUser()};
    }
    std::vector<std::string> withPasswordFile(std::vector<std::string> rest) const {
        std::vector<std::string> args = login();
        args.insert(args.end(), {"--password-file", passwordFile_});
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }

    // Runs the tool with args (no shell), input as its standard input.
    ToolResult tool(const std::vector<std::string>& args, const std::string& input = "") {
        const std::string base = dir_ + "/run" + std::to_string(++runs_);
        writeFile(base + ".in", input);
        std::vector<std::string> all{OXADMIN_CLI_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, (base + ".in").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, (base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, (base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A new session: no controlling terminal, as under a script or CI.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        pid_t pid = -1;
        ToolResult run;
        const int rc = ::posix_spawn(&pid, OXADMIN_CLI_BINARY, &fa, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) return run;
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        int status = 0;
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        run.out = slurp(base + ".out");
        run.err = slurp(base + ".err");
        return run;
    }

    static oxmgrd_it::LiveServer* server_;
    static std::string dir_;
    std::string passwordFile_;
    int runs_ = 0;
};

oxmgrd_it::LiveServer* CliTest::server_ = nullptr;
std::string CliTest::dir_;

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(CliTest, OneShotContextShowForPeopleAndScripts) {
    ToolResult r = tool(withPasswordFile({"context", "show"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("user:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(server_->adminUser()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("port:                 " + std::to_string(server_->port())), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("user registry:        LDAP"), std::string::npos) << r.out;

    // Abbreviated keywords, and the same result as one JSON object.
    r = tool(withPasswordFile({"--json", "con", "sh"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"ok\":true,\"user\":\"" + server_->adminUser() +
                         "\",\"domain\":\"Default\",\"management_domain\":\"Default\",\"in_management_domain\":true,"
                         "\"server\":\"localhost\",\"port\":" +
                         std::to_string(server_->port()) +
                         ",\"code_set\":\"UTF8\",\"user_registry\":\"LDAP\"}\n");
}

TEST_F(CliTest, WrongPasswordFailsWithTheStatusAndNeverShowsThePassword) {
    const std::string wrong = "Not-the-pass-phrase-77";
    const std::string file = dir_ + "/wrong.pw";
    writeFile(file, wrong + "\n");
    std::vector<std::string> args = login();
    args.insert(args.end(), {"--password-file", file, "context", "show"});
    ToolResult r = tool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("0x1354A426"), std::string::npos) << r.err;
    EXPECT_EQ((r.out + r.err).find(wrong), std::string::npos);

    // The same through standard input, in JSON.
    args = login();
    args.insert(args.end(), {"--json", "--password-stdin", "context", "show"});
    r = tool(args, wrong + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"code\":\"0x1354A426\""), std::string::npos) << r.out;
    EXPECT_EQ((r.out + r.err).find(wrong), std::string::npos);
}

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

TEST_F(CliTest, NoPasswordSourceAndNoTerminalIsRefused) {
    std::vector<std::string> args = login();
    args.insert(args.end(), {"context", "show"});
    ToolResult r = tool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no terminal"), std::string::npos) << r.err;
}

// Lines the parser refuses: the exit status is 2 and the message says why; nothing is sent.
TEST_F(CliTest, ParserRefusalsAreReportedWithUsage) {
    struct Case {
        std::vector<std::string> command;
        std::string message;
        std::string usage;  // a usage line expected on standard error, or empty
    };
    const Case cases[] = {
        {{"frob", "it"}, "unknown command: frob ", ""},
        {{"user", "s", "bob"}, "ambiguous command: user s\n", "usage: user show-dn <dn>"},
        {{"user", "show"}, "wrong usage: user show\n", "usage: user show <user-id>"},
        {{"group", "modify", "g1"}, "wrong usage", "usage: group modify <group-id> add ( <user-id> )"},
        // The message names the keywords only: a refused line may hold a password.
        {{"user", "create", "bob", "cn=bob", "Bob", "B", "Pw-Secret-9", "-g", "admins"}, "ambiguous option in: user create\n", ""},
        {{"user", "modify", "bob", "pass", "Pw-Secret-9"}, "ambiguous command: user modify pass\n", ""},
        {{"user", "delete", "-forever", "bob"}, "wrong usage", "usage: user delete [-registry] <user-id>"},
        {{"policy", "set", "max-login-failures", "lots"}, "not a value of max-login-failures: lots", ""},
        {{"policy", "set", "tod-access", "funday:0800-1700"}, "not a value of tod-access", ""},
        {{"user", "modify", "bob", "account-valid", "maybe"}, "not a yes/no value: maybe", ""},
        {{"exit"}, "exit is a command of the interactive mode", ""},
    };
    for (const Case& c : cases) {
        ToolResult r = tool(withPasswordFile(c.command));
        const std::string line = testing::PrintToString(c.command);
        EXPECT_EQ(r.status, 2) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << line << "\n" << r.err;
        EXPECT_EQ(r.err.find("Pw-Secret-9"), std::string::npos) << r.err;
        if (!c.usage.empty()) {
            EXPECT_NE(r.err.find(c.usage), std::string::npos) << line << "\n" << r.err;
        }
    }
}

TEST_F(CliTest, BatchFileSkipsCommentsAndStopsAtTheFirstError) {
    const std::string file = dir_ + "/session.oxadmin";
    writeFile(file,
              "# a batch session\n"
              "\n"
              "context show   # who am I\n"
              "   # an indented comment\n"
              "help user show\n");
    ToolResult r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.out, "user registry:"), 1) << r.out;
    EXPECT_NE(r.out.find("user show <user-id>"), std::string::npos) << r.out;

    writeFile(file, "context show\nfrob\ncontext show\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(count(r.out, "user registry:"), 1) << r.out;
    EXPECT_NE(r.err.find(file + ":2: unknown command: frob"), std::string::npos) << r.err;

    r = tool(withPasswordFile({"--continue", "-f", file}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(count(r.out, "user registry:"), 2) << r.out;

    r = tool(withPasswordFile({"-f", dir_ + "/missing.oxadmin"}));
    EXPECT_EQ(r.status, 1);
}

TEST_F(CliTest, InteractiveSessionFromPipedInput) {
    std::vector<std::string> args = login();
    args.push_back("--password-stdin");
    const std::string newPassword = "Never-Shown-42";
    ToolResult r = tool(args, server_->adminPassword() + "\n"
                           "help\n"
                           "help pol get max-l\n"
                           "con sh\n"
                           "!3\n"
                           "user modify nobody password " + newPassword + "\n"
                           "!5\n"
                           "logout\n"
                           "login -a " + server_->adminUser() + "\n" + server_->adminPassword() + "\n"
                           "history\n"
                           "exit\n"
                           "context show\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  user create "), std::string::npos);  // the command list
    EXPECT_NE(r.out.find("policy get max-login-failures [-user <user-id>]\n    Shows the"), std::string::npos)
        << r.out;
    EXPECT_EQ(count(r.out, "user registry:"), 2) << "!3 repeats, nothing runs after exit\n" << r.out;
    EXPECT_NE(r.err.find("no history line 5 to repeat"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("user modify nobody password ***"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("login -a " + server_->adminUser()), std::string::npos) << r.out;
    EXPECT_EQ((r.out + r.err).find(newPassword), std::string::npos);
    EXPECT_EQ((r.out + r.err).find(server_->adminPassword()), std::string::npos);
}

// A server refusal is shown with its status code and the catalogue's text.
TEST_F(CliTest, ServerRefusalsShowStatusAndCatalogueText) {
    const std::vector<std::vector<std::string>> commands = {
        {"user", "show", "nobody-here"},
        {"user", "delete", "nobody-here"},
        {"user", "modify", "nobody-here", "description", "x"},
        {"group", "delete", "no-such-group"},
        {"group", "modify", "no-such-group", "add", "(", "a", "b", ")"},
    };
    for (const auto& c : commands) {
        ToolResult r = tool(withPasswordFile(c));
        EXPECT_EQ(r.status, 1) << testing::PrintToString(c) << r.out;
        // The command's keywords: "user modify description", "group delete".
        const std::string keywords = c[0] + " " + c[1] + (c[1] == "modify" ? " " + c[3] : "");
        const std::string prefix = "oxadmin: " + keywords + " failed: 0x";
        const std::size_t at = r.err.find(prefix);
        ASSERT_NE(at, std::string::npos) << r.err;
        // Eight hex digits, a blank and the catalogue's text.
        const std::string rest = r.err.substr(at + prefix.size());
        ASSERT_GT(rest.size(), 10u) << r.err;
        EXPECT_EQ(rest.find_first_not_of("0123456789ABCDEF"), 8u) << r.err;
        EXPECT_EQ(rest[8], ' ');
        EXPECT_NE(rest[9], '\n') << r.err;
    }
    ToolResult r = tool(withPasswordFile({"user", "show", "nobody-here"}));
    EXPECT_NE(r.err.find("user show failed: 0x14C012F7 The user does not exist."), std::string::npos) << r.err;
}

// Users, groups and policy through the tool, each change read back through the tool.
TEST_F(CliTest, UsersGroupsAndPolicyRoundTrip) {
    const std::string file = dir_ + "/directory.oxadmin";
    writeFile(file,
              "group create cli-team cn=cli-team,o=Default cli-team\n"
              "group modify cli-team description \"The \\\"CLI\\\" team\"\n"
              "user create -group cli-team cli-ann cn=cli-ann,o=Default Ann Lee Ann-pass-1234\n"
              "user create cli-ben cn=cli-ben,o=Default Ben Ray Ben-pass-1234\n"
              "user modify cli-ann description \"First of the team\"\n"
              "user modify cli-ann sso-user yes\n"
              "user modify cli-ann auth-mech LDAP\n"
              "user modify cli-ben account-valid no\n"
              "group modify cli-team add cli-ben\n"
              "group modify cli-team add cli-ben   # again: not an error\n"
              "# per-user policy, in every value form\n"
              "policy set tod-access mon,wed:0800-1700:utc -user cli-ann\n"
              "policy set account-expiry-date 2035-06-30-12:00:00 -user cli-ann\n"
              "policy set max-concurrent-web-sessions displace -user cli-ann\n"
              "policy set max-password-age 90-00:00:00 -user cli-ann\n"
              "policy set disable-time-interval disable -user cli-ann\n"
              "policy set password-spaces yes -user cli-ann\n"
              "policy set max-login-failures 4 -user cli-ann\n"
              "policy set max-login-failures unset -user cli-ann\n");
    ToolResult r = tool(withPasswordFile({"-f", file}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // changes print nothing

    r = tool(withPasswordFile({"user", "show", "cli-ann"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"user id:        cli-ann\n", "dn:             cn=cli-ann,o=Default\n",
                             "description:    First of the team\n", "sso user:       yes\n",
                             "auth mech:      LDAP\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    r = tool(withPasswordFile({"--json", "user", "show", "cli-ben"}));
    EXPECT_NE(r.out.find("\"account_valid\":false"), std::string::npos) << r.out;
    r = tool(withPasswordFile({"user", "groups", "cli-ann"}));
    EXPECT_EQ(r.out, "cli-team\n");
    r = tool(withPasswordFile({"group", "members", "cli-team"}));
    EXPECT_EQ(r.out, "cli-ann\ncli-ben\n") << r.err;
    r = tool(withPasswordFile({"--json", "group", "show", "cli-team"}));
    EXPECT_NE(r.out.find(R"("description":"The \"CLI\" team")"), std::string::npos) << r.out;
    r = tool(withPasswordFile({"user", "list", "-pattern", "cli-*"}));
    EXPECT_EQ(r.out, "cli-ann\ncli-ben\n") << r.err;

    r = tool(withPasswordFile({"policy", "show", "-user", "cli-ann"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"tod-access:                  mon, wed:0800-1700:utc\n",
                             "account-expiry-date:         2035-06-30-12:00:00\n",
                             "max-concurrent-web-sessions: displace\n", "max-password-age:            90-0:0:0\n",
                             "disable-time-interval:       disable\n", "password-spaces:             yes\n",
                             "max-login-failures:          unset\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    // A value shown by the tool is read back by it unchanged.
    r = tool(withPasswordFile({"policy", "set", "max-password-age", "90-0:0:0", "-user", "cli-ben"}));
    EXPECT_EQ(r.status, 0) << r.err;

    writeFile(file, "user delete cli-ben\nuser delete cli-ann\ngroup delete cli-team\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(CliTest, AclPopRuleAndActionCommands) {
    const std::string file = dir_ + "/authz.oxadmin";
    writeFile(file,
              "user create cli-dee cn=cli-dee,o=Default Dee Day Dee-pass-1234\n"
              "acl create cli-docs\n"
              "acl modify cli-docs description \"Shared documents\"\n"
              "acl modify cli-docs set user cli-dee Trx\n"
              "acl modify cli-docs set any-other T\n"
              "acl modify cli-docs set attribute owner cli-dee\n"
              "pop create cli-office\n"
              "pop modify cli-office warning yes\n"
              "pop modify cli-office qop Privacy       # the tool takes any letter case\n"
              "pop modify cli-office audit-level \"permit, deny\"\n"
              "pop modify cli-office tod-access weekday:0800-1800:utc\n"
              "pop modify cli-office ipauth add 10.1.2.3 255.255.0.0 2\n"
              "pop modify cli-office ipauth add 2001:db8::1 ffff:ffff:: forbidden\n"
              "pop modify cli-office anyothernw forbidden\n"
              "rule create -reason \"staff only\" cli-staff \"\\\"staff\\\" in user.groups\"\n"
              "action group create cli-print\n"
              "action create -group cli-print p Print Output\n");
    ToolResult r = tool(withPasswordFile({"-f", file}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    r = tool(withPasswordFile({"acl", "show", "cli-docs"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"description: Shared documents\n", "user cli-dee: Trx", "any-other: T",
                             "owner: cli-dee"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;

    r = tool(withPasswordFile({"--json", "pop", "show", "cli-office"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* field : {R"("warning":true)", R"("qop":"privacy")", R"("any_other_network":"forbidden")",
                              R"("10.1.0.0/255.255.0.0: 2")", R"("2001:db8::/ffff:ffff::: forbidden")"})
        EXPECT_NE(r.out.find(field), std::string::npos) << field << r.out;

    r = tool(withPasswordFile({"rule", "show", "cli-staff"}));
    EXPECT_NE(r.out.find("fail reason: staff only"), std::string::npos) << r.out;
    // A rule text that does not parse: the server's reason reaches the administrator.
    r = tool(withPasswordFile({"rule", "modify", "cli-staff", "text", "user.id =="}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("column"), std::string::npos) << r.err;

    r = tool(withPasswordFile({"action", "list", "-group", "cli-print"}));
    EXPECT_EQ(r.out, "p  Output  Print\n") << r.err;

    writeFile(file,
              "acl delete cli-docs\npop delete cli-office\nrule delete cli-staff\n"
              "action delete -group cli-print p\naction group delete cli-print\nuser delete cli-dee\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(CliTest, DomainCommandsForScripts) {
    ToolResult r = tool(withPasswordFile(
        {"--json", "domain", "create", "-description", "Made by the tool", "cli-dom", "cli-dom-admin", "Dom-pass-1234"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"ok\":true}\n");
    r = tool(withPasswordFile({"--json", "domain", "modify", "cli-dom", "description", "Changed by the tool"}));
    EXPECT_EQ(r.status, 0) << r.err;
    r = tool(withPasswordFile({"--json", "domain", "show", "cli-dom"}));
    EXPECT_EQ(r.out, "{\"ok\":true,\"domain\":\"cli-dom\",\"description\":\"Changed by the tool\"}\n") << r.err;
    r = tool(withPasswordFile({"--json", "domain", "list"}));
    EXPECT_EQ(r.out, "{\"ok\":true,\"domains\":[\"cli-dom\"]}\n") << r.err;

    // Its first administrator logs in to it by name, and manages no domains.
    const std::string file = dir_ + "/dom-admin.pw";
    writeFile(file, "Dom-pass-1234\n");
    r = tool({"-c", server_->clientRvConf(), "--port", std::to_string(server_->port()), "-a", "cli-dom-admin",
              "--password-file", file, "-d", "cli-dom", "--json", "domain", "list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"code\":\"0x15E40002\""), std::string::npos) << r.out;

    r = tool(withPasswordFile({"--json", "domain", "delete", "-registry", "cli-dom"}));
    EXPECT_EQ(r.status, 0) << r.err;
    r = tool(withPasswordFile({"--json", "domain", "show", "cli-dom"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"code\":\"0x15E40009\""), std::string::npos) << r.out;
}

TEST_F(CliTest, SingleSignOnAndServerCommands) {
    const std::string file = dir_ + "/sso.oxadmin";
    writeFile(file,
              "user create -gsouser cli-sso cn=cli-sso,o=Default Sso User Sso-pass-1234\n"
              "rsrc create -desc \"Mail service\" cli-mail\n"
              "rsrc create cli-wiki\n"
              "rsrcgroup create -desc Office cli-office\n"
              "rsrcgroup modify cli-office add cli-mail\n"
              "rsrcgroup modify cli-office add cli-wiki\n"
              "rsrccred create -rsrcuser sso.mail cli-mail web cli-sso Mail-pw-1\n"
              "rsrccred create cli-office group cli-sso Office-pw-2\n"
              "rsrccred modify cli-mail web cli-sso Mail-pw-3     # keeps the back-end user id\n");
    ToolResult r = tool(withPasswordFile({"-f", file}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    r = tool(withPasswordFile({"rsrcgroup", "show", "cli-office"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"resource group: cli-office\n", "Office\n", "cli-mail\n", "cli-wiki\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    r = tool(withPasswordFile({"rsrccred", "list", "cli-sso"}));
    EXPECT_EQ(r.out, "web cli-mail: user sso.mail, password ***\ngroup cli-office: user (none), password ***\n")
        << r.err;
    EXPECT_EQ(r.out.find("Mail-pw"), std::string::npos);
    r = tool(withPasswordFile({"--json", "rsrccred", "show", "-show-password", "cli-mail", "web", "cli-sso"}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* field : {R"("resource_user_id":"sso.mail")", R"("resource_password":"Mail-pw-3")", R"("type":"web")"})
        EXPECT_NE(r.out.find(field), std::string::npos) << field << r.out;
    r = tool(withPasswordFile({"rsrccred", "show", "cli-mail", "club", "cli-sso"}));
    EXPECT_EQ(r.status, 2);

    // The servers of the domain and the management server's own tasks, the task's words unquoted.
    r = tool(withPasswordFile({"server", "list"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string name = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(name.rfind("oxmgrd-", 0), 0u) << r.out;
    r = tool(withPasswordFile({"--json", "server", "show", name}));
    EXPECT_NE(r.out.find(R"("listening":true)"), std::string::npos) << r.out << r.err;
    r = tool(withPasswordFile({"server", "task", name, "trace", "show"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("oxmgrd = "), std::string::npos) << r.out;
    r = tool(withPasswordFile({"server", "task", name, "frobnicate"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("0x15E4005C"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("help lists the tasks"), std::string::npos) << r.err;
    r = tool(withPasswordFile({"server", "replicate", "nowhere"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("0x15E4005A"), std::string::npos) << r.err;

    writeFile(file,
              "rsrccred delete cli-mail web cli-sso\nrsrcgroup delete cli-office\nrsrc delete cli-mail\n"
              "rsrc delete cli-wiki\nuser delete cli-sso\n");
    r = tool(withPasswordFile({"-f", file}));
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
