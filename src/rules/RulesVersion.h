// The version of the game's rules: what a recorded game needs to play again exactly.
// Raise it in the same change as anything that alters play for the same inputs: a
// speed, a timing, a score, when or how a random number is drawn, the order of updates,
// or what the state hash covers and in which order. A replay made under another rules
// version is refused with both numbers rather than played wrongly. Changes to drawing,
// sound or the screens' words alone leave it as it is.
#pragma once

#include <cstdint>

constexpr std::uint32_t kRulesVersion = 1;
