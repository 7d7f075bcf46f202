// The password prompt, driven as a person drives it: a child process whose controlling terminal
// is a new pseudo-terminal asks, and the test types on the other side.
#include "runtime/zutil/terminal_password.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

class PasswordPrompt : public ::testing::Test {
protected:
    void SetUp() override {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        child_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            ::close(pipeFds[0]);
            std::string password;
            const bool ok = oxrt::readPasswordFromTerminal("Password: ", password);
            const std::string report = (ok ? "ok:" : "failed:") + password;
            if (::write(pipeFds[1], report.data(), report.size()) < 0) ::_exit(2);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        result_ = pipeFds[0];
    }

    void TearDown() override {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (result_ >= 0) ::close(result_);
    }

    // What the terminal shows until text appears, the child closes it, or 10 s pass.
    std::string screenUntil(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (screen_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            screen_.append(buf, static_cast<std::size_t>(n));
        }
        return screen_;
    }

    void type(const char* keys) {
        ASSERT_EQ(::write(master_, keys, std::strlen(keys)), static_cast<ssize_t>(std::strlen(keys)));
    }

    bool echoes() const {
        termios t{};
        return ::tcgetattr(master_, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }

    // The child's exit status as waitpid reports it.
    int reap() {
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        return status;
    }

    std::string result() {
        std::string out;
        char buf[256];
        for (ssize_t n; (n = ::read(result_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }

    pid_t child_ = -1;
    int master_ = -1;
    int result_ = -1;
    std::string screen_;
};

TEST_F(PasswordPrompt, ReadsOneLineWithoutShowingIt) {
    ASSERT_NE(screenUntil("Password: ").find("Password: "), std::string::npos) << screen_;
    EXPECT_FALSE(echoes());
    type("s3cret pass\n");
    EXPECT_EQ(result(), "ok:s3cret pass");
    const int status = reap();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(screenUntil("\n").find("s3cret"), std::string::npos) << screen_;
    EXPECT_TRUE(echoes());
}

// A signal while the prompt waits still ends the process, and the terminal echoes again: nobody is
// left typing blind into a shell.
TEST_F(PasswordPrompt, ASignalLeavesTheTerminalEchoing) {
    ASSERT_NE(screenUntil("Password: ").find("Password: "), std::string::npos) << screen_;
    ASSERT_FALSE(echoes());
    ::kill(child_, SIGTERM);
    const int status = reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(echoes());
}

TEST(PasswordPromptWithoutTerminal, Fails) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();  // a new session has no controlling terminal
        std::string password = "left over";
        const bool ok = oxrt::readPasswordFromTerminal("Password: ", password);
        ::_exit(!ok && password.empty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
