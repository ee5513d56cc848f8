// The desktop's side of the platform seam: sounds from disk, quitting exits.
#include "shell/Platform.h"

#include <cstdlib>

namespace platform {

void prepareSounds() {}

void quit() { std::exit(0); }

std::uint32_t keptHighScore() { return 0; }

bool keepHighScore(std::uint32_t) { return false; }

}  // namespace platform
