// Opens the audio device (the null backend under ctest) and loads the game's sounds once
// for the whole program, so that the music tests can see what is playing.
#include "sound/SoundBank.h"

#include <gtest/gtest.h>

namespace {

class SoundEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        int argc = 1;
        char name[] = "session_tests";
        char* argv[] = {name, nullptr};
        soundBank.loadAll(&argc, argv);
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new SoundEnvironment);

}  // namespace
