// Encoding and decoding of a command whose payload is a record of 1,000 string attributes (names
// of 14 bytes, values of 48): records per second and bytes per second.
#include "runtime/names/names_cmd.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kAttributes = 1000;

NamesCmd makeCommand() {
    NamesCmd cmd(13410);
    char name[32];
    for (int i = 0; i < kAttributes; ++i) {
        // The four-digit field keeps every name at 14 bytes, from "attribute-0000" to
        // "attribute-0999".
        std::snprintf(name, sizeof name, "attribute-%04d", i);
        std::string value = "cn=user" + std::to_string(i) + ",ou=people,o=example,c=us";
        // Pads each value with dots to exactly 48 bytes; for i = 0 the 33-byte distinguished name
        // gains 15 dots.
        value.resize(48, '.');
        cmd.payload().addStringValue(name, value.c_str());
    }
    return cmd;
}

void BM_EncodeCommand(benchmark::State& state) {
    NamesCmd cmd = makeCommand();
    std::vector<std::uint8_t> out;
    std::uint32_t status = 0;
    for (auto _ : state) {
        // The same output vector is reused on every iteration.
        cmd.encode(out, status);
        benchmark::DoNotOptimize(out.data());
    }
    // Only the status left after the timed loop is checked, so a failure is reported after timing
    // rather than stopping it.
    if (status != 0) state.SkipWithError("encode failed");
    state.SetItemsProcessed(state.iterations());
    // Every encoding has the same size, so the last output's size stands for each iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_EncodeCommand);

void BM_DecodeCommand(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t status = 0;
    makeCommand().encode(bytes, status);
    for (auto _ : state) {
        // A fresh command per iteration keeps its construction inside the decode timing.
        NamesCmd cmd;
        cmd.decode(bytes, status);
        benchmark::DoNotOptimize(cmd.payload());
    }
    if (status != 0) state.SkipWithError("decode failed");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeCommand);

}  // namespace

BENCHMARK_MAIN();
