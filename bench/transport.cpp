// The transport's cost per round trip over loopback, both ends in this process:
//   BM_BareTls13PingPong  mutually authenticated TLS 1.3, 200-byte request, 300-byte reply,
//                         plain blocking OpenSSL calls: the reference;
//   BM_MtsCall            the same sizes through MTSClient::call and MTSServer (framing,
//                         time-out handling, dispatch to a session handler).
// Their ratio is the transport's overhead over bare TLS.
#include "support/bare_tls.h"

#include "runtime/ikm/keydb.h"
#include "runtime/mts/client.h"
#include "runtime/mts/environment.h"
#include "runtime/mts/server.h"
#include "runtime/mts/tls_context.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

namespace {

using oxbench::domain;
// Request and reply sizes in bytes, shared by both benchmarks so that their ratio compares the
// same traffic.
constexpr std::size_t kRequest = 200, kReply = 300;

void BM_BareTls13PingPong(benchmark::State& state) { oxbench::BareTls13PingPong(state); }
// Real time is measured because the server side runs on other threads, which the calling thread's
// CPU time would not include.
BENCHMARK(BM_BareTls13PingPong)->Args({kRequest, kReply})->UseRealTime();

// Session handler that ignores the request and always answers kReply bytes of 'r', so the server
// does no work beyond the transport itself.
class FixedReply : public MTSSessionHandler {
public:
    std::uint32_t bind(int, const std::string&, const std::string&, const std::string&) override { return 0; }
    std::uint32_t call(const std::vector<std::uint8_t>&, std::vector<std::uint8_t>& reply) override {
        reply.assign(kReply, 'r');
        return 0;
    }
    // Calls made with a delegated credential get the same fixed reply.
    std::uint32_t callAsCred(const std::vector<std::uint8_t>&, const std::vector<std::uint8_t>& request,
                             std::vector<std::uint8_t>& reply) override {
        return call(request, reply);
    }
    void unbind() override {}
};

// Password authentication that gives the same fixed identity on every bind.
class Anyone : public MTSAuthnInfo {
public:
    std::uint32_t getAuthnInfo(const MTSClient&, ZUTF8String_6_0& userid, ZUTF8String_6_0& password,
                               ZUTF8String_6_0& domainName) override {
        userid = "sec_master";
        password = "bench";
        domainName = "Default";
        return 0;
    }
};

void BM_MtsCall(benchmark::State& state) {
    MTSServerConfig config;
    config.keyringFile = domain().serverKdb;
    config.workerThreads = 1;
    // Each accepted peer gets its own FixedReply handler.
    MTSServer server(config, [](const MTSPeerInfo&) { return std::make_unique<FixedReply>(); });
    if (server.start() != 0) {
        state.SkipWithError("server did not start");
        return;
    }
    // run() serves on its own thread until stop(); the future is waited on at the end.
    auto running = std::async(std::launch::async, [&] { server.run(); });
    MTSEnvironment env;
    env.setKeyringFile(domain().clientKdb.c_str());
    Anyone who;
    MTSClient client(env, MTS_AUTHN_PASSWORD, &who, 1, "127.0.0.1", server.port(), 0, 1);
    // After SkipWithError the benchmark loop below runs no iterations.
    if (client.bindToServer() != 0) state.SkipWithError("bind failed");
    std::vector<std::uint8_t> bytes(kRequest, 'q');
    MTSBuffer request(MTSBufferID(517, 1536, 0), bytes.size(), bytes.data());
    for (auto _ : state) {
        MTSBuffer reply;
        // A reply of any other length also counts as a failed call.
        if (client.call(request, reply) != 0 || reply.getLength() != kReply) {
            state.SkipWithError("call failed");
            break;
        }
    }
    // kIsRate divides the iteration count by elapsed time, giving round trips per second.
    state.counters["round_trips/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Unbinding before stop(), and then waiting for run() to return, leaves no server thread
    // running once the server goes out of scope.
    client.unbind();
    server.stop();
    running.wait();
}
BENCHMARK(BM_MtsCall)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
