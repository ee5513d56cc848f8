// Opens the audio device (the null backend in tests) and loads the game's sounds
// once for the whole program, so that tests can see which sound an actor started.
#include "sound/SoundBank.h"

#include <gtest/gtest.h>

namespace {

class SoundEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        int argc = 1;
        char name[] = "actors_tests";
        char* argv[] = {name, nullptr};
        soundBank.loadAll(&argc, argv);
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new SoundEnvironment);

}  // namespace
