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
// BM_ServerCommand to see how much of the rest is the server's). The tree:
// the root with an ACL, 10 object spaces (each with a POP; 5 of them with a rule), 100 directories
// per space (every 10th with one of 10 ACLs), 99 files per directory. Requests: 90% files, 10%
// names below a file that do not exist (they take its policy); permissions r, x, Tl, rx.
// Run under `taskset -c 0` and without it to see both placements.
#include "live_server.h"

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

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kSpaces = 10, kDirs = 100, kFiles = 99;
constexpr int kBatch = 10000;

// The tree and the policy, written straight into the live server's store in one transaction (as
// another oxmgrd process over the same store would): the server sees the new policy generation
// at its next access check.
std::string buildPolicy(oxmgrd::Store& store) {
    using namespace oxmgrd;
    Transaction tx(store, true);
    const std::optional<Principal> admin = store.findPrincipal("sec_master");
    const std::optional<std::int64_t> admins = store.findGroup(kAdministratorsGroup);
    if (!admin || !admins) return "no administrator";
    auto actions = [&](const std::string& letters) {
        std::vector<std::int64_t> out;
        for (char c : letters) out.push_back(*store.findAction(1, std::string(1, c)));
        return out;
    };
    auto entry = [&](std::uint32_t type, std::int64_t subject, const std::string& perms) {
        return AclEntry{type, subject, "", perms, actions(perms)};
    };
    const std::int64_t root = *store.addAcl("bench-root");
    store.replaceAcl(root, "", {entry(kEntryGroup, *admins, "Trl"), entry(kEntryAnyOther, 0, "T")});
    std::vector<std::int64_t> dirAcls;
    for (int i = 0; i < 10; ++i) {
        const std::int64_t acl = *store.addAcl("bench-dir-" + std::to_string(i));
        store.replaceAcl(acl, "", {i % 2 ? entry(kEntryGroup, *admins, "Trx") : entry(kEntryUser, admin->id, "Tr"),
                                   entry(kEntryAnyOther, 0, "")});
        dirAcls.push_back(acl);
    }
    store.addPop("bench-pop");
    Pop pop = *store.findPop("bench-pop");
    pop.dayAccess = 127;  // every day, all day: the window is checked
    pop.networks = {{"127.0.0.0", "255.0.0.0", 1}, {"10.0.0.0", "255.0.0.0", 2}};
    store.replacePop(pop);
    const std::int64_t rule = *store.addRule(
        {0, "bench-rule", "", "\"administrators\" in user.groups and user.authlevel >= 1 and env.weekday >= 0", "no"});

    const std::int64_t top = store.findObject("/")->id;
    store.attachPolicy(top, PolicyKind::Acl, root);
    for (int s = 0; s < kSpaces; ++s) {
        const std::string space = "/space" + std::to_string(s);
        const std::int64_t sp = *store.addObject({space, top, true, 0, "", true});
        store.attachPolicy(sp, PolicyKind::Pop, pop.id);
        if (s < kSpaces / 2) store.attachPolicy(sp, PolicyKind::Rule, rule);
        for (int d = 0; d < kDirs; ++d) {
            const std::string dir = space + "/dir" + std::to_string(d);
            const std::int64_t dr = *store.addObject({dir, sp, false, 0, "", true});
            if (d % 10 == 0) store.attachPolicy(dr, PolicyKind::Acl, dirAcls[static_cast<std::size_t>(d / 10)]);
            for (int f = 0; f < kFiles; ++f)
                store.addObject({dir + "/file" + std::to_string(f), dr, false, 0, "", true});
        }
    }
    tx.commit();
    return "";
}

struct Requests {
    std::vector<std::string> names, permissions;
    std::vector<const char*> nameArgs, permissionArgs;
};

Requests makeRequests() {
    Requests r;
    static const char* const kPermissions[] = {"r", "x", "Tl", "rx"};
    std::uint64_t x = 42;
    auto next = [&x](std::uint64_t n) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        return (x >> 33) % n;
    };
    for (int i = 0; i < kBatch; ++i) {
        std::string name = "/space" + std::to_string(next(kSpaces)) + "/dir" + std::to_string(next(kDirs)) + "/file" +
                           std::to_string(next(kFiles));
        if (i % 10 == 9) name += "/item" + std::to_string(i);
        r.names.push_back(std::move(name));
        r.permissions.push_back(kPermissions[next(4)]);
    }
    for (int i = 0; i < kBatch; ++i) {
        r.nameArgs.push_back(r.names[static_cast<std::size_t>(i)].c_str());
        r.permissionArgs.push_back(r.permissions[static_cast<std::size_t>(i)].c_str());
    }
    return r;
}

struct Fixture {
    oxmgrd_it::LiveServer server;
    std::unique_ptr<oxmgrd::Store> store;
    Requests requests = makeRequests();
    std::int64_t principal = 0;
    std::string error;

    Fixture() {
        if (!server.ok()) {
            error = server.error();
            return;
        }
        try {
            store = oxmgrd::Store::open(oxmgrd::DataDir(server.dataDir()).store(), oxmgrd::Store::Mode::Existing);
            error = buildPolicy(*store);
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

// CPU time (user + system) a process has used so far, in milliseconds: the server's share of a
// batch, which its wall time hides when the machine is busy.
double cpuMilliseconds(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* after = read ? std::strrchr(line, ')') : nullptr;  // the name may hold spaces
    unsigned long user = 0, system = 0;
    if (!after || std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return 0;
    return static_cast<double>(user + system) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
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
    const double serverBefore = cpuMilliseconds(f.server.pid());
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
    state.counters["server_cpu_ms"] =
        (cpuMilliseconds(f.server.pid()) - serverBefore) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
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
