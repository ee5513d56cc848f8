// The actors' own cost per frame: update and draw of a full formation of thirty
// aliens and twenty falling missiles, against the fake GL with its log switched off.
#include "FakeGL.h"

#include "actors/AlienMissile.h"
#include "actors/FlankAlien.h"
#include "actors/LeaderAlien.h"
#include "actors/PlayerShip.h"
#include "session/GameSession.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Scene {
    std::vector<std::unique_ptr<Alien>> aliens;
    std::vector<std::unique_ptr<AlienMissile>> missiles;
};

template <class T>
void addAlien(Scene& scene, std::int32_t index) {
    std::unique_ptr<Alien> alien(new T(index));
    alien->buildShape();
    alien->setPosition(32.0f + 48 * (index % 10), 518.0f - 48 * (index / 10));
    scene.aliens.push_back(std::move(alien));
}

// The thirty aliens in the formation's kinds, and twenty missiles spread over the field.
Scene buildScene() {
    fakegl::reset();
    fakegl::setRecording(false);
    fakegl::setTime(1000);
    std::srand(1);
    session.level = 1;
    session.bottomY = 50;
    session.topY = 550;
    session.formationX = 32;
    session.dt = 0.016f;
    session.playerShip.reset();
    attackingCount = 0;
    Scene scene;
    for (std::int32_t i = 1; i <= 8; ++i) addAlien<LeaderAlien>(scene, i);
    for (std::int32_t base : {0, 10, 20}) {
        addAlien<FlankAlien>(scene, base);
        addAlien<FlankAlien>(scene, base + 9);
    }
    for (std::int32_t base : {10, 20})
        for (std::int32_t i = 1; i <= 8; ++i) addAlien<Alien>(scene, base + i);
    for (int i = 0; i < 20; ++i) {
        scene.missiles.emplace_back(new AlienMissile(0, 0));
        scene.missiles.back()->setPosition(40.0f * i, 100.0f + 20 * i);
    }
    return scene;
}

void frame(Scene& scene) {
    fakegl::advance(16);
    for (auto& alien : scene.aliens) {
        alien->update();
        alien->draw();
    }
    for (auto& missile : scene.missiles) {
        missile->update();
        missile->draw();
        if (missile->y < 0) missile->y = 550;  // keep twenty in flight
    }
}

// The formation at rest: flapping, spinning leaders, falling missiles.
void BM_ActorsFrameFormation(benchmark::State& state) {
    Scene scene = buildScene();
    for (auto _ : state) frame(scene);
    state.counters["aliens"] = static_cast<double>(scene.aliens.size());
    state.counters["missiles"] = static_cast<double>(scene.missiles.size());
}
BENCHMARK(BM_ActorsFrameFormation);

// Every alien on an attack run (restarted whenever it may), shots included.
void BM_ActorsFrameAllAttacking(benchmark::State& state) {
    Scene scene = buildScene();
    for (auto _ : state) {
        for (auto& alien : scene.aliens) alien->startAttack();
        frame(scene);
        clearOwned(session.missiles);
    }
    clearOwned(session.missiles);
    attackingCount = 0;
}
BENCHMARK(BM_ActorsFrameAllAttacking);

}  // namespace
