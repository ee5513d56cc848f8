// The sound generator as a library: the build-time tool and the browser page both
// make the game's twelve sounds through these two calls, so their files are the same bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace soundgen {

// The file name ("player_shot.wav", ...) and the whole WAV file of the sound at
// `index` (0 to 11, the order of the game's sound table).
std::string soundFileName(std::size_t index);
std::vector<unsigned char> soundFile(std::size_t index);

// Writes the twelve files into `folder`, creating it if missing; "" on success, else
// a sentence saying what failed.
std::string writeSounds(const std::string& folder);

}  // namespace soundgen
