// SIGTERM and SIGINT stop a running server, for as long as this object lives (one at a time).
#pragma once

#include "runtime/mts/server.h"

#include <signal.h>

class StopOnSignal {
public:
    explicit StopOnSignal(MTSServer& server);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    // Whether a stop signal came: a request that waits on purpose (a replica waiting for the next
    // policy generation) ends early, so that the server's stop does not wait for it.
    static bool requested();

private:
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};
