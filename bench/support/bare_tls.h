// The reference for transport and administration benchmarks: a bare, mutually authenticated
// TLS 1.3 ping-pong over loopback (plain blocking OpenSSL calls, both ends in this process) with
// a throw-away domain CA and key databases.
#pragma once

#include "runtime/ikm/keydb.h"
#include "runtime/mts/tls_context.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace oxbench {

struct Identity {
    oxikm::KeyPtr key;
    oxikm::CertPtr cert;
};

// A CA and two key databases issued by it, in memory and on disk.
struct Domain {
    Identity ca, server, client;
    std::string dir, serverKdb, clientKdb;

    Domain();
    ~Domain();
    Identity issue(bool serverSide) const;
    oxikm::KeyDatabase database(const std::string& label, const Identity& id) const;
    oxmts::SslCtxPtr context(bool serverSide) const;
};

Domain& domain();

// One round trip per iteration: state.range(0) request bytes, state.range(1) reply bytes. The
// server end runs on a thread of this process, or in a child process like a real server.
void BareTls13PingPong(benchmark::State& state, bool serverInChildProcess = false);

}  // namespace oxbench
