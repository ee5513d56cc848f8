// The cost of one playing frame with a full formation, against the fake GL with its log
// switched off, so that the figure is the game's own work.
#include "QuietGame.h"

#include "actors/Alien.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace {

// One frame of a full formation drifting, the ship steering and the stars falling; no
// attack runs, so that every frame does the same work.
void BM_RunFrameFullFormation(benchmark::State& state) {
    QuietGame game;
    game.session.arrowKeys = KeyRight;
    for (auto _ : state) {
        game.session.nextAttackTime = std::numeric_limits<std::int64_t>::max();
        benchmark::DoNotOptimize(game.frame());
    }
    state.counters["aliens"] = static_cast<double>(game.session.aliens.size());
}
BENCHMARK(BM_RunFrameFullFormation);

}  // namespace
