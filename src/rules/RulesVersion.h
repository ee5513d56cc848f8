// The version of the game's rules: what a recorded game needs to play again exactly.
// Raise it in the same change as anything that alters play for the same inputs: a
// speed, a timing, a score, when or how a random number is drawn, the order of updates,
// or what the state hash covers and in which order. A replay made under a rules version
// this game no longer plays is refused with the numbers rather than played wrongly.
// Changes to drawing, sound or the screens' words alone leave it as it is.
//
// 1: the seed alone gives a game's random numbers.
// 2: the random numbers are re-keyed at the start of each epoch of play (rules/EpochKey.h),
//    with keys a server gives as play reaches them, or keys derived from the seed.
#pragma once

#include <cstdint>

constexpr std::uint32_t kRulesVersion = 2;
// The earliest rules a replay may have been made under and still be played, watched and
// verified with them.
constexpr std::uint32_t kOldestRulesVersion = 1;

// Whether a game under these rules re-keys its random numbers at each epoch.
constexpr bool rulesRekey(std::uint32_t rulesVersion) { return rulesVersion >= 2; }
