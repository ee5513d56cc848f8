// Opens the audio device (the null backend under ctest) and loads the game's sounds
// once for the whole test program, so that tests can see which sound was started.
// Linked into the test programs that drive the game itself (actors, session, app).
#include "TestSounds.h"

#include <gtest/gtest.h>

SoundBank& testSounds() {
    static SoundBank bank;
    return bank;
}

namespace {

class SoundEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        int argc = 1;
        char name[] = "zolga-tests";
        char* argv[] = {name, nullptr};
        testSounds().loadAll(&argc, argv);
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new SoundEnvironment);

}  // namespace
