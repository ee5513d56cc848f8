// The actors' own cost per frame: update and draw of a full formation of thirty
// aliens and twenty falling missiles, against the fake GL with its log switched off.
#include "FakeGL.h"
#include "draw/Draw.h"

#include "actors/AlienMissile.h"
#include "actors/FlankAlien.h"
#include "actors/LeaderAlien.h"
#include "actors/PlayerShip.h"
#include "session/Headless.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The actors outside a formation; the play's session is only their arena.
struct Scene {
    HeadlessPlay play{1};
    Frame frame;
    std::vector<std::unique_ptr<Alien>> aliens;
    std::vector<std::unique_ptr<AlienMissile>> missiles;
};

template <class T>
void addAlien(Scene& scene, std::int32_t index) {
    auto alien = std::make_unique<T>(index, scene.frame);
    alien->setPosition(32.0f + 48 * (index % 10), 518.0f - 48 * (index / 10));
    scene.aliens.push_back(std::move(alien));
}

// The thirty aliens in the formation's kinds, and twenty missiles spread over the field.
std::unique_ptr<Scene> buildScene() {
    fakegl::reset();
    fakegl::setRecording(false);
    auto built = std::make_unique<Scene>();
    Scene& scene = *built;
    scene.play.session.playerShip.reset();
    scene.frame = scene.play.session.frame;
    scene.frame.dt = 0.016f;
    for (std::int32_t i = 1; i <= 8; ++i) addAlien<LeaderAlien>(scene, i);
    for (std::int32_t base : {0, 10, 20}) {
        addAlien<FlankAlien>(scene, base);
        addAlien<FlankAlien>(scene, base + 9);
    }
    for (std::int32_t base : {10, 20})
        for (std::int32_t i = 1; i <= 8; ++i) addAlien<Alien>(scene, base + i);
    for (int i = 0; i < 20; ++i) {
        scene.missiles.push_back(std::make_unique<AlienMissile>(0, 0));
        scene.missiles.back()->setPosition(40.0f * i, 100.0f + 20 * i);
    }
    return built;
}

void frame(Scene& scene) {
    scene.frame.now += 16;
    for (auto& alien : scene.aliens) alien->update(scene.frame);
    for (auto& missile : scene.missiles) {
        missile->update(scene.frame);
        if (missile->y < 0) missile->y = 550;  // keep twenty in flight
    }
    for (auto& alien : scene.aliens) draw(*alien);
    for (auto& missile : scene.missiles) draw(*missile);
}

// The formation at rest: flapping, spinning leaders, falling missiles.
void BM_ActorsFrameFormation(benchmark::State& state) {
    auto scene = buildScene();
    for (auto _ : state) frame(*scene);
    state.counters["aliens"] = static_cast<double>(scene->aliens.size());
    state.counters["missiles"] = static_cast<double>(scene->missiles.size());
    fakegl::setRecording(true);
}
BENCHMARK(BM_ActorsFrameFormation);

// Every alien on an attack run (restarted whenever it may), shots included.
void BM_ActorsFrameAllAttacking(benchmark::State& state) {
    auto scene = buildScene();
    GameSession& arena = scene->play.session;
    for (auto _ : state) {
        for (auto& alien : scene->aliens) alien->startAttack(scene->frame);
        frame(*scene);
        clearOwned(arena.missiles);
    }
    fakegl::setRecording(true);
}
BENCHMARK(BM_ActorsFrameAllAttacking);

}  // namespace
