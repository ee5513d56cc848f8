// Shared fixture of the actor tests: a fresh fake GL (clock at 1000 ms, 800 x 600
// window), the global session's fields as a 600-high game on level 1 sets them,
// no aliens, missiles or ship, no attack under way, and a fixed random seed.
#pragma once

#include "FakeGL.h"
#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "session/GameSession.h"
#include "sound/SoundBank.h"

#include <gtest/gtest.h>

#include <cstdlib>

class ActorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::reset();
        fakegl::setTime(1000);
        restartClock();  // the game's clock reads 1000 too
        std::srand(1234);
        session.dt = 0.016f;
        session.bottomY = 50;
        session.topY = 550;
        session.level = 1;
        session.formationX = 32;
        session.playerDestroyed = false;
        attackingCount = 0;
        clearSession();
        silence();
    }
    void TearDown() override { clearSession(); }

    static void clearSession() {
        session.playerShip.reset();
        clearOwned(session.aliens);
        clearOwned(session.missiles);
    }

    // Advances the clock by ms and makes that the frame time.
    static void tick(int ms = 16) {
        fakegl::advance(ms);
        session.dt = ms * 0.001f;
    }

    // Stops every sound, so that played() afterwards tells what a call started.
    static void silence() {
        for (int id = 0; id < soundCount; ++id) soundBank.stop(static_cast<SoundId>(id));
    }
    static bool played(SoundId id) { return soundBank.isPlaying(id); }

    // Runs frames of ms until the alien's attack run is over; the number of frames
    // taken, or -1 when the run has not ended after a minute of play.
    static int runUntilHome(Alien& alien, int ms = 16) {
        for (int frames = 1; frames * ms <= 60000; ++frames) {
            tick(ms);
            alien.update();
            if (!alien.attacking) return frames;
        }
        return -1;
    }

    // A ship in play at (x, 50), owned by the session.
    static PlayerShip& shipInPlay(float x = 388) {
        session.playerShip.reset(new PlayerShip);
        session.playerShip->setPosition(x, 50);
        return *session.playerShip;
    }
};

// Builds an alien of kind T as the formation does, placed at (x, y).
template <class T>
std::unique_ptr<T> makeAlien(std::int32_t index, float x, float y) {
    std::unique_ptr<T> alien(new T(index));
    alien->buildShape();
    alien->setPosition(x, y);
    return alien;
}
