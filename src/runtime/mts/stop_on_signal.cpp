/*
 * Makes SIGTERM and SIGINT call stop on the server registered by the constructor. A flag records
 * that a stop signal came, and the destructor restores the earlier handlers.
 */
#include "runtime/mts/stop_on_signal.h"

#include <atomic>

namespace {

std::atomic<MTSServer*> g_running{nullptr};
std::atomic<bool> g_requested{false};

extern "C" void onStopSignal(int) {
    g_requested.store(true);  // lock-free: async-signal-safe
    if (MTSServer* server = g_running.load()) server->stop();
}

}  // namespace

StopOnSignal::StopOnSignal(MTSServer& server) {
    g_running.store(&server);
    // sa_flags stays zero, without SA_RESTART, so a blocked system call returns EINTR; pollUntil
    // polls again after it.
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, &oldTerm_);
    ::sigaction(SIGINT, &sa, &oldInt_);
}

bool StopOnSignal::requested() { return g_requested.load(); }

StopOnSignal::~StopOnSignal() {
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    // Cleared only after the old handlers are back in place.
    g_running.store(nullptr);
}
