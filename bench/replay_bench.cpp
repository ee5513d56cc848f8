// Writing and reading a ten-minute replay of realistic input, and what a minute of play
// costs on disk: under rules 1 (no keys) and under rules 2 (a key each second), the
// benchmark's argument.
#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"

#include "../tests/support/SyntheticReplay.h"

#include <benchmark/benchmark.h>

namespace {

const replay::Replay& tenMinutes(std::int64_t rules) {
    static const replay::Replay games[2] = {synthetic::game(600, 7, 1), synthetic::game(600, 7, 2)};
    return games[rules == 1 ? 0 : 1];
}

void BM_ReplayWriteTenMinutes(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = replay::encode(tenMinutes(state.range(0)));
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_minute"] = static_cast<double>(bytes) / 10.0;
    state.counters["frames"] = static_cast<double>(tenMinutes(state.range(0)).frames.size());
}
BENCHMARK(BM_ReplayWriteTenMinutes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReplayReadTenMinutes(benchmark::State& state) {
    const std::vector<std::uint8_t> file = replay::encode(tenMinutes(state.range(0)));
    for (auto _ : state) {
        const replay::ReadResult read = replay::decode(file.data(), file.size());
        if (!read.ok()) state.SkipWithError(read.message.c_str());
        benchmark::DoNotOptimize(read.replay.frames.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ReplayReadTenMinutes)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
