#include "runtime/mts/stop_on_signal.h"

#include <atomic>

namespace {

std::atomic<MTSServer*> g_running{nullptr};

extern "C" void onStopSignal(int) {
    if (MTSServer* server = g_running.load()) server->stop();  // async-signal-safe
}

}  // namespace

StopOnSignal::StopOnSignal(MTSServer& server) {
    g_running.store(&server);
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, &oldTerm_);
    ::sigaction(SIGINT, &sa, &oldInt_);
}

StopOnSignal::~StopOnSignal() {
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    g_running.store(nullptr);
}
