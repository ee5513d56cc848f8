// Shared set-up for the session tests: the global session on the fake GL clock and
// window, with a fixed random seed, and a few small helpers.
#pragma once

#include "FakeGL.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "session/GameSession.h"
#include "session/Star.h"
#include "sound/SoundBank.h"
#include "text/TextLabel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <limits>
#include <string>

// A plain box to test overlaps with: bottom-left corner at (x, y).
class Probe : public Actor {
public:
    Probe(float left, float bottom, std::int32_t w, std::int32_t h) {
        x = left;
        y = bottom;
        width = w;
        height = h;
    }
    void update() override {}
};

inline std::string textOf(const TextLabel& label) {
    std::string text;
    for (const auto& glyph : label.glyphs) text += static_cast<char>(glyph->code);
    return text;
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { startGame(800, 600); }

    // What the shell guarantees before newGame (no ship, empty reserve), then a new game at
    // startMs on the clock.
    static void startGame(int width, int height, int startMs = 1000) {
        fakegl::reset();
        fakegl::setWindowSize(width, height);
        fakegl::setTime(startMs);
        restartClock();  // the game's clock reads startMs, as the fake toolkit's does
        std::srand(20240607);
        session.playerShip.reset();
        clearOwned(session.reserveShips);
        clearOwned(session.reportLabels);
        session.shipEntering = false;
        session.playerDestroyed = false;
        session.arrowKeys = 0;
        session.formationStep = 1;
        session.musicOn = true;
        session.dt = 0;
        session.newGame();
        fakegl::clearLog();
    }

    // Advances the clock and runs one frame.
    static bool frame(int ms = 16) {
        fakegl::advance(ms);
        return session.runFrame();
    }

    // No attack run starts until a test allows it.
    static void holdAttacks() { session.nextAttackTime = std::numeric_limits<std::int64_t>::max(); }

    static Alien& alienWithIndex(std::int32_t index) {
        for (auto& alien : session.aliens)
            if (alien->formationIndex == index) return *alien;
        throw std::runtime_error("no alien with that index");
    }
};
