// One administrative round trip through the whole road — oxadmin_context_getuserreg: the frame,
// the command protocol, the codec, TLS, oxmgrd's session, authorization and dispatch, and back —
// against a bare mutually authenticated TLS 1.3 ping-pong measured in the same run.
//
// Run it twice to see both placements:
//   taskset -c 0 build/bench/bench_admin_roundtrip    (client and server on one vCPU)
//   build/bench/bench_admin_roundtrip                 (where the scheduler puts them)
#include "live_server.h"
#include "support/bare_tls.h"

#include <oxadmin/oxadmin.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

oxmgrd_it::LiveServer& server() {
    static oxmgrd_it::LiveServer s;  // stopped, and its directory removed, at exit
    return s;
}

oxadmin_context login() {
    oxadmin_context ctx = nullptr;
    oxadmin_response rsp = nullptr;
    oxadmin_context_create3(server().adminUser().c_str(), server().adminPassword().c_str(), nullptr, "UTF8", nullptr,
                            server().port(), nullptr, nullptr, server().clientRvConf().c_str(), &ctx, &rsp);
    oxadmin_free(rsp);
    return ctx;
}

// 13400 has an empty request; its reply names the registry flags. The bare reference uses
// request and reply sizes of the same order (see the closing note for the measured sizes).
void BM_BareTls13PingPong(benchmark::State& state) { oxbench::BareTls13PingPong(state, false); }
BENCHMARK(BM_BareTls13PingPong)->Args({200, 300})->UseRealTime();
// The fair reference: like oxmgrd, the server end is another process.
void BM_BareTls13PingPongTwoProcesses(benchmark::State& state) { oxbench::BareTls13PingPong(state, true); }
BENCHMARK(BM_BareTls13PingPongTwoProcesses)->Args({200, 300})->UseRealTime();

// Each benchmark thread has its own context, so two threads are two clients.
void BM_AdminRoundTrip13400(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError(server().error().c_str());
        return;
    }
    oxadmin_context ctx = login();
    if (!ctx) {
        state.SkipWithError("login failed");
        return;
    }
    for (auto _ : state) {
        unsigned int registry = 0;
        oxadmin_response rsp = nullptr;
        if (oxadmin_context_getuserreg(ctx, &registry, &rsp) != OXADMIN_TRUE) {
            oxadmin_free(rsp);
            state.SkipWithError("round trip failed");
            break;
        }
        oxadmin_free(rsp);
    }
    state.counters["round_trips/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    oxadmin_response rsp = nullptr;
    oxadmin_context_delete(ctx, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(ctx);
}
BENCHMARK(BM_AdminRoundTrip13400)->UseRealTime()->Threads(1)->Threads(2);

}  // namespace

BENCHMARK_MAIN();
