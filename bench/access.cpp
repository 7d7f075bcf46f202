// Access decisions on a tree of 100,010 protected objects, in batches of 10,000 requests:
//   BM_AccessEndToEnd   oxadmin_protobj_multiaccess against a live oxmgrd: the library's frame,
//                       the codec, TLS, the server's session, the decisions and their
//                       explanations, and back into 10,000 result handles
//   BM_ServerCommand    what oxmgrd does per batch without the transport: read the command, run it
//                       in a read transaction (snapshot, decisions, explanations), write the reply
//   BM_EngineDecide     the decision engine alone on the same snapshot and requests, in process
//   BM_EngineExplain    the same plus the explanation (objperminfo) the server builds per result
//   BM_SnapshotBuild    reading the whole policy from the store into a snapshot: what the first
//                       access check after a policy change pays
// Each reports checks/s (BM_AccessEndToEnd also the server's CPU per batch: its own CPU column is
// the client's); compare BM_AccessEndToEnd with BM_EngineDecide of the same run (and with
// BM_ServerCommand to see how much of the rest is the server's). The tree and the requests are
// support/policy_tree.h's, which bench_decisions asks of oxacld too.
// Run under `taskset -c 0` and without it to see both placements.
#include "live_server.h"
#include "support/policy_tree.h"
#include "support/process_stats.h"

#include "oxmgrd/commands/dispatcher.h"
#include "oxmgrd/domain/authorization.h"
#include "oxmgrd/domain/data_dir.h"
#include "oxmgrd/domain/policy_cache.h"
#include "oxmgrd/store/store.h"
#include "policy/decision_engine.h"
#include "policy/policy_snapshot.h"
#include "runtime/azn/attrlist.h"
#include "runtime/names/names_cmd.h"
#include "runtime/names/names_response.h"

#include <oxadmin/oxadmin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace {

using oxbench::kBatch;
using oxbench::Requests;

struct Fixture {
    oxmgrd_it::LiveServer server;
    std::unique_ptr<oxmgrd::Store> store;
    Requests requests = oxbench::makeRequests();
    std::int64_t principal = 0;
    std::string error;

    Fixture() {
        if (!server.ok()) {
            error = server.error();
            return;
        }
        try {
            store = oxmgrd::Store::open(oxmgrd::DataDir(server.dataDir()).store(), oxmgrd::Store::Mode::Existing);
            error = oxbench::buildPolicy(*store);
            principal = store->findPrincipal(server.adminUser())->id;
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
};

Fixture& fixture() {
    static Fixture f;  // the server is stopped, and its directory removed, at exit
    return f;
}

std::shared_ptr<const oxpolicy::PolicySnapshot> snapshot() {
    oxmgrd::Transaction tx(*fixture().store, false);
    return std::make_shared<const oxpolicy::PolicySnapshot>(fixture().store->loadPolicy());
}

void report(benchmark::State& state, unsigned permitted) {
    state.counters["checks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    state.counters["permitted"] = permitted;
}

void BM_AccessEndToEnd(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    oxadmin_context ctx = nullptr;
    oxadmin_response rsp = nullptr;
    oxadmin_context_create3(f.server.adminUser().c_str(), f.server.adminPassword().c_str(), nullptr, "UTF8", nullptr,
                            f.server.port(), nullptr, nullptr, f.server.clientRvConf().c_str(), &ctx, &rsp);
    oxadmin_free(rsp);
    if (!ctx) return state.SkipWithError("login failed");
    unsigned permitted = 0;
    const double serverBefore = oxbench::cpuMilliseconds(f.server.pid());
    for (auto _ : state) {
        oxadmin_accessOutdata* out = nullptr;
        rsp = nullptr;
        const oxadmin_boolean ok = oxadmin_protobj_multiaccess(
            ctx, f.requests.nameArgs.data(), f.requests.permissionArgs.data(), nullptr, &out, kBatch, &rsp);
        oxadmin_free(rsp);
        if (!ok || !out) {
            state.SkipWithError("multiaccess failed");
            break;
        }
        permitted = 0;
        for (int i = 0; i < kBatch; ++i) {
            permitted += oxadmin_accessOutdata_getAccessResult(out[i]) == OXADMIN_ACCESS_PERMITTED;
            oxadmin_free(out[i]);
        }
        oxadmin_free(out);
    }
    report(state, permitted);
    state.counters["server_cpu_ms"] = (oxbench::cpuMilliseconds(f.server.pid()) - serverBefore) /
                                      static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    rsp = nullptr;
    oxadmin_context_delete(ctx, &rsp);
    oxadmin_free(rsp);
    oxadmin_free(ctx);
}
BENCHMARK(BM_AccessEndToEnd)->UseRealTime()->Unit(benchmark::kMillisecond);

// What oxmgrd does for one batch, without the transport: decode the command, authorize and run it
// in a read transaction (snapshot current, decisions, explanations), encode the reply. The part of
// BM_AccessEndToEnd left over is the library's and the transport's.
void BM_ServerCommand(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    NamesCmd cmd(oxcmd::kObjectAccess);
    for (int i = 0; i < kBatch; ++i) {
        RVObject r;
        r.addStringValue(oxattr::kObjResource, f.requests.nameArgs[static_cast<std::size_t>(i)]);
        r.addStringValue(oxattr::kObjAccessPerm, f.requests.permissionArgs[static_cast<std::size_t>(i)]);
        cmd.payload().addObjectValue(oxattr::kAccessObject, r);
    }
    cmd.payload().addStringValue(oxattr::kObjLocale, "C");
    std::vector<std::uint8_t> request, reply;
    std::uint32_t status = 0;
    cmd.encode(request, status);
    const oxmgrd::Principal admin = *f.store->findPrincipal(f.server.adminUser());
    oxmgrd::PolicyCache cache;
    const oxmgrd::ServerIdentity identity{"Default", "bench", nullptr, &cache};
    const oxmgrd::Caller caller{"127.0.0.1", oxpolicy::kPasswordAuthLevel};
    for (auto _ : state) {
        // The road of oxmgrd's session: the encoded form when the command has one.
        if (oxmgrd::Dispatcher::standard().executeEncoded(*f.store, admin, identity, oxcmd::kObjectAccess, request,
                                                          reply, status, caller))
            continue;
        NamesCmd decoded;
        decoded.decode(request, status);
        NamesResponse response;
        oxmgrd::Dispatcher::standard().execute(*f.store, admin, identity, decoded, response, caller);
        response.encode(reply, status);
    }
    state.counters["checks/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    state.counters["request_bytes"] = static_cast<double>(request.size());
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_ServerCommand)->UseRealTime()->Unit(benchmark::kMillisecond);

template <bool Explain>
void engineLoop(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    const auto snap = snapshot();
    const oxpolicy::Subject subject{f.principal, oxpolicy::kPasswordAuthLevel, "127.0.0.1"};
    unsigned permitted = 0;
    for (auto _ : state) {
        // A new engine per batch, as the server makes one per command.
        oxpolicy::DecisionEngine engine(*snap, subject, std::time(nullptr));
        permitted = 0;
        for (int i = 0; i < kBatch; ++i) {
            const oxpolicy::Decision d = engine.decide(f.requests.names[static_cast<std::size_t>(i)],
                                                     f.requests.permissions[static_cast<std::size_t>(i)], nullptr);
            permitted += d.permitted;
            if constexpr (Explain) {
                AznAttrList info;
                oxpolicy::explainDecision(engine, d, info);
                benchmark::DoNotOptimize(info);
            }
        }
    }
    report(state, permitted);
}

void BM_EngineDecide(benchmark::State& state) { engineLoop<false>(state); }
BENCHMARK(BM_EngineDecide)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_EngineExplain(benchmark::State& state) { engineLoop<true>(state); }
BENCHMARK(BM_EngineExplain)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SnapshotBuild(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    std::size_t objects = 0;
    for (auto _ : state) objects = snapshot()->objectCount();
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_SnapshotBuild)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
