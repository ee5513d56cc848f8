// The cost of the sound calls the game makes from its frames: play (a shot restarting
// itself), the state query, and a play of a sound that is not loaded. Real OpenAL Soft
// on its silent null backend, with the sounds that the build generated beside this program.
#include "sound/SoundBank.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// A bank loaded from the Sounds/ folder next to the benchmark program; the working
// directory is put back afterwards.
std::unique_ptr<SoundBank> loadedBank() {
    setenv("ALSOFT_DRIVERS", "null", 0);  // never sound through a real device
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path previous = fs::current_path(error);
    fs::current_path(fs::read_symlink("/proc/self/exe", error).parent_path(), error);
    auto bank = std::make_unique<SoundBank>();
    bank->loadAll(nullptr, nullptr);
    fs::current_path(previous, error);
    return bank;
}

void BM_SoundPlayRestartingAShot(benchmark::State& state) {
    const std::unique_ptr<SoundBank> bank = loadedBank();
    if (!bank->find(SoundId::PlayerShot)) state.SkipWithError("Sounds/player_shot.wav did not load");
    for (auto _ : state) bank->play(SoundId::PlayerShot, Playback::Once);
    bank->stop(SoundId::PlayerShot);
}
BENCHMARK(BM_SoundPlayRestartingAShot);

void BM_SoundIsPlaying(benchmark::State& state) {
    const std::unique_ptr<SoundBank> bank = loadedBank();
    bank->play(SoundId::Bgm, Playback::Loop);
    for (auto _ : state) benchmark::DoNotOptimize(bank->isPlaying(SoundId::Bgm));
    bank->stop(SoundId::Bgm);
}
BENCHMARK(BM_SoundIsPlaying);

void BM_SoundPlayOfASoundNotLoaded(benchmark::State& state) {
    SoundBank empty;  // never loaded: every play is a lookup that finds nothing
    for (auto _ : state) empty.play(SoundId::EnemyExploded, Playback::Once);
}
BENCHMARK(BM_SoundPlayOfASoundNotLoaded);

}  // namespace
