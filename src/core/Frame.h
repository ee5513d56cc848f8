// One frame as the update sees it: the time read once at the frame's start and the step
// since the previous frame (both the Game's), the motion time, the window, the play field's
// lines and level (kept here by the session, set when they change), and the services an
// update may use (the random source, the sound sink, and the play around the actors). An
// update reads everything from its frame: no clock, window or global of its own.
#pragma once

#include <cstdint>

class Arena;
class Random;
class SoundSink;

struct Frame {
    std::int64_t now = 0;      // game ms at the frame's start
    std::uint32_t stepMs = 0;  // ms since the previous frame's start (0 if the clock went back)
    float dt = 0;              // seconds that motion covers this frame (the session's, from the step)
    std::int32_t windowWidth = 800;
    std::int32_t windowHeight = 600;
    std::uint32_t bottomY = 0;  // the player's line
    std::uint32_t topY = 0;     // the upper boundary line
    std::uint8_t level = 0;
    Random* random = nullptr;   // the game's own; never null in an update
    SoundSink* sound = nullptr; // never null in an update
    Arena* arena = nullptr;     // the session, while it updates its actors
};
