// A new game on the fake GL with its log off, the clock at 1 s, a fixed random seed, no
// music and no ship gliding in: every frame after it does the same work. Shared by the
// benchmarks and bench/wasm/frame_loop.cpp.
#pragma once

#include "FakeGL.h"

#include "actors/PlayerShip.h"
#include "session/GameSession.h"

#include <cstdlib>

inline void startQuietGame() {
    fakegl::reset();
    fakegl::setRecording(false);
    fakegl::setTime(1000);
    std::srand(1);
    session.playerShip.reset();
    clearOwned(session.reserveShips);
    session.shipEntering = false;
    session.playerDestroyed = false;
    session.musicOn = false;
    session.newGame();
}
