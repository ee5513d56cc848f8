// The sound generator on its own, as a small WebAssembly module with no JavaScript glue:
// the page's worker (web/sounds.js) asks it for the twelve WAV files one at a time, away
// from the page's main thread, and hands them to the game. It is the generator the desktop
// build runs, so the files are the same bytes.
#include "soundgen/Designs.h"
#include "soundgen/SoundGen.h"

#include <emscripten.h>

#include <string>
#include <vector>

namespace {
std::vector<unsigned char> made;  // the last file made, until the next call
std::string name;
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int zv_sound_count() { return static_cast<int>(soundgen::kSoundCount); }

// Makes the file of sound `index` and returns where its bytes start; zv_sound_size() says
// how many. The bytes stay valid until the next call.
EMSCRIPTEN_KEEPALIVE const unsigned char* zv_sound_make(int index) {
    made = soundgen::soundFile(static_cast<std::size_t>(index));
    return made.data();
}

EMSCRIPTEN_KEEPALIVE int zv_sound_size() { return static_cast<int>(made.size()); }

// The file name of sound `index`, as a NUL-terminated string valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* zv_sound_name(int index) {
    name = soundgen::soundFileName(static_cast<std::size_t>(index));
    return name.c_str();
}

}  // extern "C"
