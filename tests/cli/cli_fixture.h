// What the tests of the oxadmin tool share: one live oxmgrd for the suite, a temporary folder, and
// runs of the tool with arguments, standard input and environment, or on a pseudo-terminal.
#pragma once

#include "live_server.h"
#include "support/file_text.h"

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
#include <string>
#include <thread>
#include <vector>

// The process's own environment. Both runners append it after the test's own entries, so every
// inherited variable also reaches the tool.
extern char** environ;

namespace oxcli_test {

using namespace std::chrono_literals;

// The outcome of one run. status is the exit code, or 128 plus the signal number when a signal
// ended the tool. It stays -1 when the spawn failed or the tool was killed at the time limit.
struct ToolResult {
    int status = -1;  // -1: killed after the time limit
    std::string out;
    std::string err;
};

// Writes in binary mode, so there is no newline translation, then narrows the file to owner read
// and write. The temporary stream is destroyed at the end of the full expression, which closes the
// file before permissions are set.
inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

class CliTest : public ::testing::Test {
protected:
    // Runs once for the whole suite: one LiveServer and one mkdtemp folder are shared by every
    // test. An empty dir_ marks a failed mkdtemp, and SetUp turns that into an assertion failure
    // in each test.
    static void SetUpTestSuite() {
        server_ = new oxmgrd_it::LiveServer();
        char tmpl[] = "/tmp/oxadmin-cli.XXXXXX";
        // mkdtemp replaces the XXXXXX in tmpl in place, so tmpl itself now names the new folder.
        dir_ = ::mkdtemp(tmpl) ? tmpl : "";
    }
    // Uses the error_code overload of remove_all, so a folder that cannot be removed does not
    // throw from teardown.
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    // Each test writes the password file afresh: the admin password followed by a newline.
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
    // Order matters: login options, then --password-file, then the command. For example
    // {"context","show"} becomes -c conf --port N -a admin --password-file dir/admin.pw context
    // show.
    std::vector<std::string> withPasswordFile(std::vector<std::string> rest) const {
        std::vector<std::string> args = login();
        args.insert(args.end(), {"--password-file", passwordFile_});
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }

    // Runs the tool with args (no shell), input as its standard input, env added to the
    // environment ("NAME=value").
    ToolResult tool(const std::vector<std::string>& args, const std::string& input = "",
                    const std::vector<std::string>& env = {}) {
        // Each run gets its own numbered files, such as run1.in, run1.out and run1.err. runs_
        // belongs to the fixture object, so numbering restarts for each test and O_TRUNC clears an
        // earlier test's files.
        const std::string base = dir_ + "/run" + std::to_string(++runs_);
        writeFile(base + ".in", input);
        std::vector<std::string> all{OXADMIN_CLI_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings held by all, so all must stay alive until posix_spawn
        // returns.
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Standard input comes from the .in file, which is empty when input is empty. Output goes
        // to files rather than pipes because the parent reads nothing until the tool exits, and a
        // full pipe would stall the tool.
        posix_spawn_file_actions_addopen(&fa, 0, (base + ".in").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, (base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, (base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A new session: no controlling terminal, as under a script or CI.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        pid_t pid = -1;
        ToolResult run;
        // No login session of the person running the tests reaches the tool.
        std::vector<std::string> envText = env;
        // The test's env entries come first, then OXADMIN_SESSION, then the inherited environment.
        // A test that passes its own OXADMIN_SESSION therefore places it ahead of this one and of
        // any inherited copy.
        envText.push_back("OXADMIN_SESSION=" + dir_ + "/no-session");
        std::vector<char*> envp;
        for (std::string& e : envText) envp.push_back(e.data());
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        envp.push_back(nullptr);
        // If the spawn fails, run is returned with status -1 and empty output. fa and attr are
        // destroyed in either case.
        const int rc = ::posix_spawn(&pid, OXADMIN_CLI_BINARY, &fa, &attr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) return run;
        // Polls every 5 ms for up to 120 s. WNOHANG keeps waitpid from blocking, so the deadline
        // can be enforced. After SIGKILL the blocking waitpid reaps the child, and status stays
        // -1.
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        int status = 0;
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                // Examples: exit(3) gives 3, and death by SIGTERM (15) gives 143.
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
        // Output is read even after a kill at the time limit, so a hung run still shows what it
        // had printed.
        run.out = test_support::fileText(base + ".out");
        run.err = test_support::fileText(base + ".err");
        return run;
    }

    // Runs the tool on a pseudo-terminal (its controlling terminal), answering each prompt in
    // turn; the transcript is in out.
    ToolResult onTerminal(const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& answers,
                          const std::vector<std::string>& env = {}) {
        ToolResult run;
        // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
        // O_CLOEXEC keeps the master descriptor out of the tool started by execve.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
        // ptsname returns a static buffer, so its text is copied into a string at once.
        const std::string slave = ::ptsname(master);
        std::vector<std::string> all{OXADMIN_CLI_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The environment has the same order as in tool: env entries, then OXADMIN_SESSION, then
        // the inherited entries. It is built before fork.
        std::string noSession = "OXADMIN_SESSION=" + dir_ + "/no-session";
        std::vector<std::string> envText = env;
        std::vector<char*> envp;
        for (std::string& e : envText) envp.push_back(e.data());
        envp.push_back(noSession.data());
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        envp.push_back(nullptr);
        // In the child, setsid drops the old terminal, and opening the slave without O_NOCTTY
        // makes it the new controlling terminal. Exit code 126 marks a failed terminal set-up and
        // 127 a failed execve.
        const pid_t pid = ::fork();
        if (pid < 0) return run;
        if (pid == 0) {
            ::setsid();
            const int fd = ::open(slave.c_str(), O_RDWR);
            if (fd < 0 || ::dup2(fd, 0) < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
            ::execve(OXADMIN_CLI_BINARY, argv.data(), envp.data());
            ::_exit(127);
        }
        // next is the index of the next answer. seen is the transcript offset just past the last
        // matched prompt, so a repeated prompt text is only matched again in output beyond the
        // previous match. For example, two answers keyed on the same prompt need two separate
        // prompts.
        std::size_t next = 0, seen = 0;
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            // The 100 ms poll lets the loop check for prompts and the deadline even when nothing
            // arrives. A read returning 0 or an error, as when the tool has closed the terminal,
            // ends the loop.
            if (::poll(&p, 1, 100) > 0) {
                char buf[512];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0) break;
                run.out.append(buf, static_cast<std::size_t>(n));
            }
            if (next < answers.size()) {
                const std::size_t at = run.out.find(answers[next].first, seen);
                if (at != std::string::npos) {
                    const std::string line = answers[next].second + "\n";
                    // Each answer is sent with a trailing newline, and a short write ends the
                    // exchange. After the last answer the loop keeps collecting output until the
                    // terminal closes or the deadline passes.
                    if (::write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
                    seen = at + answers[next].first.size();
                    ++next;
                }
            }
        }
        int status = 0;
        pid_t done = 0;
        // Gives the tool up to 1000 × 10 ms, about 10 s, to exit after the loop ends. If it has
        // not exited it is killed, and status stays -1.
        for (int i = 0; i < 1000 && (done = ::waitpid(pid, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(10ms);
        if (done != pid) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        } else {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        ::close(master);
        return run;
    }

    // The static inline members are shared by every test in the suite. passwordFile_ and runs_
    // belong to each test's own fixture object.
    static inline oxmgrd_it::LiveServer* server_ = nullptr;
    static inline std::string dir_;
    std::string passwordFile_;
    int runs_ = 0;
};


// The search resumes at at + 1, so overlapping matches count: count("aaa", "aa") is 2. An empty
// what matches at every position, giving text.size() + 1.
inline int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace oxcli_test
