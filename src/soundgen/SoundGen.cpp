/*
 * Turns an index into the sound table into a file name and finished WAV bytes, and writes the
 * whole set to a folder. A sound passes from its table entry through mixDown to samples and
 * through wavFile to bytes.
 */
#include "soundgen/SoundGen.h"

#include "soundgen/Designs.h"
#include "soundgen/Wav.h"

#include <filesystem>
#include <system_error>

namespace soundgen {

std::string soundFileName(std::size_t index) { return std::string(kSoundNames[index]) + ".wav"; }

std::vector<unsigned char> soundFile(std::size_t index) {
    // Each sound's noise is seeded by its place in the table, counted from 1.
    return wavFile(mixDown(kSounds[index], static_cast<std::uint32_t>(index + 1)));
}

std::string writeSounds(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return "cannot create " + folder + ": " + error.message();
    for (std::size_t i = 0; i < kSoundCount; ++i) {
        const std::string path = folder + "/" + soundFileName(i);
        // The first failure ends the run; files written before it stay.
        if (!writeFile(path, soundFile(i))) return "cannot write " + path;
    }
    return "";
}

}  // namespace soundgen
