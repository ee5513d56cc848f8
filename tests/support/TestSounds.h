// The game's sounds on the audio device's null backend, loaded once for the whole test
// program, so that a test can see which sound was started.
#pragma once

#include "sound/SoundBank.h"

SoundBank& testSounds();
