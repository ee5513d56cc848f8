// The game's twelve sounds as designs: each one's voices, length, peak level and
// whether it loops, in the order of the game's sound table.
#pragma once

#include "sound/SoundId.h"
#include "soundgen/Synth.h"

#include <cstddef>

namespace soundgen {

constexpr std::size_t kSoundCount = soundCount;

// The twelve designs, the music last.
extern const Sound kSounds[kSoundCount];

}  // namespace soundgen
