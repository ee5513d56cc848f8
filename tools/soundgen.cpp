// zolga-soundgen: writes the game's twelve sounds as WAV files into the folder given
// as its one argument (created if missing). Everything is made by the generator in
// soundgen/ from a few oscillators (band-limited pulse, triangle, pitched noise),
// envelopes and short note lists; the output is the same bytes on every run (seeded
// noise, no clock). The browser page runs the same generator at start-up.
//
// Usage: zolga-soundgen <folder>
#include "soundgen/SoundGen.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string problem = soundgen::writeSounds(argv[1]);
    if (!problem.empty()) {
        std::fprintf(stderr, "zolga-soundgen: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
