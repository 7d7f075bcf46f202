// Logging in and out, and reading the password without ever showing it.
#include "cli.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace oxcli {

void wipe(std::string& secret) {
    // Through a volatile pointer, so that the stores are not optimised away.
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

namespace {

void stripLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// While echo is off, an interrupt must not leave the terminal silent: the handler puts the saved
// settings back (tcsetattr is async-signal-safe) and lets the signal end the process as usual.
int gTtyFd = -1;
termios gSaved{};

extern "C" void restoreTerminal(int sig) {
    if (gTtyFd >= 0) ::tcsetattr(gTtyFd, TCSAFLUSH, &gSaved);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

bool readPasswordFromTerminal(const char* prompt, std::string& out) {
    out.clear();
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    termios saved{};
    const bool haveTermios = ::tcgetattr(fd, &saved) == 0;
    struct sigaction restore {}, oldInt {}, oldTerm {}, oldQuit {};
    if (haveTermios) {
        gTtyFd = fd;
        gSaved = saved;
        restore.sa_handler = restoreTerminal;
        sigemptyset(&restore.sa_mask);
        ::sigaction(SIGINT, &restore, &oldInt);
        ::sigaction(SIGTERM, &restore, &oldTerm);
        ::sigaction(SIGQUIT, &restore, &oldQuit);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    if (::write(fd, prompt, std::strlen(prompt)) < 0) { /* a prompt that cannot be shown is no reason to stop */ }
    bool ok = false;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) break;
        if (c == '\n') {
            ok = true;
            break;
        }
        out.push_back(c);
    }
    c = 0;
    if (haveTermios) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::sigaction(SIGTERM, &oldTerm, nullptr);
        ::sigaction(SIGQUIT, &oldQuit, nullptr);
        gTtyFd = -1;
    }
    ::close(fd);
    stripLineEnd(out);
    if (!ok) wipe(out);
    return ok;
}

Session::~Session() { logout(false); }

bool Session::password(std::string& out) {
    switch (options_.source) {
        case PasswordSource::File: {
            std::ifstream in(options_.passwordFile);
            if (!in || !std::getline(in, out)) {
                wipe(out);
                out_.error("cannot read the password from " + options_.passwordFile);
                return false;
            }
            stripLineEnd(out);
            return true;
        }
        case PasswordSource::Stdin:
            if (!stdinLines_ || !stdinLines_->next(out)) {
                out_.error("no password on standard input");
                return false;
            }
            stripLineEnd(out);
            return true;
        case PasswordSource::Terminal:
            break;
    }
    const std::string prompt = "Password for " + options_.user + ": ";
    if (readPasswordFromTerminal(prompt.c_str(), out)) return true;
    out_.error("no terminal to read the password from: use --password-file FILE or --password-stdin");
    return false;
}

bool Session::login(const std::string& user, const std::string& domain) {
    if (!user.empty()) options_.user = user;
    if (!domain.empty()) options_.domain = domain;
    if (options_.user.empty()) {
        out_.error("not logged in: give -a USER (at the prompt: login -a USER)");
        return false;
    }
    logout(false);
    std::string secret;
    if (!password(secret)) return false;
    oxadmin_response rsp = nullptr;
    oxadmin_context ctx = nullptr;
    const oxadmin_boolean ok = oxadmin_context_create3(
        options_.user.c_str(), secret.c_str(), options_.domain.empty() ? nullptr : options_.domain.c_str(), "UTF8",
        nullptr, options_.port, nullptr, nullptr, options_.config.empty() ? nullptr : options_.config.c_str(), &ctx,
        &rsp);
    wipe(secret);
    if (ok != OXADMIN_TRUE) {
        out_.failure("login as " + options_.user, rsp);
        oxadmin_free(rsp);
        oxadmin_free(ctx);
        return false;
    }
    oxadmin_free(rsp);
    ctx_ = ctx;
    return true;
}

bool Session::ensure() { return ctx_ != nullptr || login({}, {}); }

void Session::logout(bool report) {
    if (!ctx_) {
        if (report) out_.error("not logged in");
        return;
    }
    oxadmin_response rsp = nullptr;
    const oxadmin_boolean ok = oxadmin_context_delete(ctx_, &rsp);
    if (report && ok != OXADMIN_TRUE) out_.failure("logout", rsp);
    oxadmin_free(rsp);
    oxadmin_free(ctx_);
    ctx_ = nullptr;
}

}  // namespace oxcli
