// Shared set-up for the session tests: a game playing on the fake GL's clock and window,
// with a fixed random seed, run one frame at a time as the shell runs it (read the clock
// and window, update, then clear, draw and swap), and a few small helpers.
#pragma once

#include "FakeGL.h"
#include "GameSetUp.h"
#include "TestSounds.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "app/Game.h"
#include "app/Shell.h"
#include "session/GameSession.h"
#include "session/Star.h"
#include "text/TextLabel.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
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
    void update(const Frame&) override {}
};

inline std::string textOf(const TextLabel& label) { return label.text(); }

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        attachGame(game);
        startGame(800, 600);
    }

    // What the shell guarantees before newGame (no ship, empty reserve), then a new game at
    // startMs on the clock.
    void startGame(int width, int height, int startMs = 1000) {
        fakegl::reset();
        fakegl::setWindowSize(width, height);
        fakegl::setTime(startMs);
        GameSetUp::restartTime(game);  // the game's time reads startMs, as the fake toolkit's does
        GameSetUp::random(game) = Random(20240607);
        session.playerShip.reset();
        clearOwned(session.reserveShips);
        clearOwned(session.reportLabels);
        session.shipEntering = false;
        session.playerDestroyed = false;
        session.arrowKeys = 0;
        session.formationStep = 1;
        session.musicOn = true;
        GameSetUp::screen(game) = ScreenState::Playing;
        session.newGame(GameSetUp::frameAt(game, {static_cast<std::uint32_t>(startMs), width, height}));
        fakegl::clearLog();
    }

    // Advances the clock and runs one frame; false once the game is over.
    bool frame(int ms = 16) {
        fakegl::advance(ms);
        onDisplay();
        return game.screen() == ScreenState::Playing;
    }

    // One frame at the fake toolkit's time as it stands; false once the game is over.
    bool runFrame() { return frame(0); }

    // A new game in the game's frame at the fake toolkit's time, as a press of Enter starts one.
    void newGame() {
        GameSetUp::screen(game) = ScreenState::Playing;
        session.newGame(GameSetUp::frameAt(
            game, {static_cast<std::uint32_t>(fakegl::time()), session.frame.windowWidth, session.frame.windowHeight}));
    }

    // A key pressed between frames, at the last frame's time.
    void press(unsigned char key) { session.keyPressed(key, session.frame); }

    // No attack run starts until a test allows it.
    void holdAttacks() { session.nextAttackTime = std::numeric_limits<std::int64_t>::max(); }

    Alien& alienWithIndex(std::int32_t index) {
        for (auto& alien : session.aliens)
            if (alien->formationIndex == index) return *alien;
        throw std::runtime_error("no alien with that index");
    }

    Game game{testSounds(), GameOptions{20240607}};
    GameSession& session = GameSetUp::session(game);
};
