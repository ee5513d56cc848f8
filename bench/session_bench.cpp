// The cost of one playing frame with a full formation, against the fake GL with its log
// switched off, so that the figure is the game's own work.
#include "FakeGL.h"
#include "QuietGame.h"

#include "actors/Alien.h"
#include "actors/PlayerShip.h"
#include "session/GameSession.h"
#include "session/Star.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <cstdlib>

namespace {

// One frame of a full formation drifting, the ship steering and the stars falling; no
// attack runs, so that every frame does the same work.
void BM_RunFrameFullFormation(benchmark::State& state) {
    startQuietGame();
    session.arrowKeys = KeyRight;
    for (auto _ : state) {
        session.nextAttackTime = std::numeric_limits<std::int64_t>::max();
        fakegl::advance(16);
        benchmark::DoNotOptimize(session.runFrame());
    }
    state.counters["aliens"] = static_cast<double>(session.aliens.size());
    fakegl::setRecording(true);
}
BENCHMARK(BM_RunFrameFullFormation);

}  // namespace
