// The cost of a trace line that is switched off, against no trace call at all.
#include "adminapi/frame/api_call.h"
#include "runtime/svc/trace.h"

#include <benchmark/benchmark.h>

namespace {

void BM_NoTraceCall(benchmark::State& state) {
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x += 1);
    }
}
BENCHMARK(BM_NoTraceCall);

void BM_DisabledTraceLine(benchmark::State& state) {
    rv_svc_set_level(bca_svc_handle, -1, 0);
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x += 1);
        RV_TRACE(bca_svc_handle, 1, 4, "API ENTRY: oxadmin_user_get() -- ctx = %s; userid = %s\n", "a@b", "bob");
    }
}
BENCHMARK(BM_DisabledTraceLine);

// An API frame ENTRY line whose arguments (a context dump) would be costly to build.
void BM_DisabledApiEntryLine(benchmark::State& state) {
    rv_svc_set_level(bca_svc_handle, -1, 0);
    for (auto _ : state) {
        OxApiCall call(OxFamily::Users, "oxadmin_user_get", nullptr, nullptr);
        OX_TRACE_CALL(call, "API ENTRY: oxadmin_user_get() -- ctx = %s; userid = %s\n", call.ctxDump(), "bob");
        benchmark::DoNotOptimize(&call);
    }
}
BENCHMARK(BM_DisabledApiEntryLine);

}  // namespace

BENCHMARK_MAIN();
