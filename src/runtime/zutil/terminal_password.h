// Reading a password from the controlling terminal without echo. Header-only: both the oxadmin
// tool and oxmgrd ask for passwords, and the tool links only the library's exported interface.
#pragma once

#include "runtime/zutil/secret.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace oxrt {

namespace terminal_detail {

// While echo is off, a signal that ends the process must not leave the terminal silent: the
// handler puts the saved settings back (tcsetattr is async-signal-safe) and lets the signal end
// the process as usual.
inline int ttyFd = -1;
inline termios savedSettings{};

extern "C" inline void oxrtRestoreTerminalOnSignal(int sig) {
    if (ttyFd >= 0) ::tcsetattr(ttyFd, TCSAFLUSH, &savedSettings);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace terminal_detail

// Shows prompt on /dev/tty and reads one line from it with echo off (the line end typed is still
// echoed, so that what follows starts on a new line). The line end is not kept. False, with out
// empty, when there is no terminal or the input ends before a line end.
inline bool readPasswordFromTerminal(const char* prompt, std::string& out) {
    namespace d = terminal_detail;
    out.clear();
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    termios saved{};
    const bool haveTermios = ::tcgetattr(fd, &saved) == 0;
    struct sigaction restore {}, oldInt {}, oldTerm {}, oldQuit {};
    if (haveTermios) {
        d::ttyFd = fd;
        d::savedSettings = saved;
        restore.sa_handler = d::oxrtRestoreTerminalOnSignal;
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
        d::ttyFd = -1;
    }
    ::close(fd);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (!ok) wipe(out);
    return ok;
}

}  // namespace oxrt
