// Writing and reading a ten-minute replay of realistic input, and what a minute of play
// costs on disk.
#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"

#include "../tests/support/SyntheticReplay.h"

#include <benchmark/benchmark.h>

namespace {

const replay::Replay& tenMinutes() {
    static const replay::Replay game = synthetic::game(600);
    return game;
}

void BM_ReplayWriteTenMinutes(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = replay::encode(tenMinutes());
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_minute"] = static_cast<double>(bytes) / 10.0;
    state.counters["frames"] = static_cast<double>(tenMinutes().frames.size());
}
BENCHMARK(BM_ReplayWriteTenMinutes)->Unit(benchmark::kMillisecond);

void BM_ReplayReadTenMinutes(benchmark::State& state) {
    const std::vector<std::uint8_t> file = replay::encode(tenMinutes());
    for (auto _ : state) {
        const replay::ReadResult read = replay::decode(file.data(), file.size());
        if (!read.ok()) state.SkipWithError(read.message.c_str());
        benchmark::DoNotOptimize(read.replay.frames.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ReplayReadTenMinutes)->Unit(benchmark::kMillisecond);

}  // namespace
