// A new game on the fake GL with its log off, the clock at 1 s, a fixed random seed, no
// music and no ship gliding in: every frame after it does the same work. Shared by the
// benchmarks and bench/wasm/frame_loop.cpp.
#pragma once

#include "FakeGL.h"
#include "draw/Draw.h"

#include "session/Headless.h"

// A quiet game, drawn into the fake GL with its log off.
struct QuietGame : HeadlessPlay {
    QuietGame() : HeadlessPlay(1) { fakegl::setRecording(false); }
    ~QuietGame() { fakegl::setRecording(true); }

    // One playing frame of `ms`: the update, then the drawing.
    bool frame(int ms = 16) {
        const bool alive = step(ms);
        draw(session);
        return alive;
    }
};
