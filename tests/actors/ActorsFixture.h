// Shared fixture of the actor tests: a fresh fake GL (800 x 600 window), a frame at
// 1000 ms of a 600-high game on level 1 with a session as the actors' arena (no aliens,
// missiles or ship, no attack under way), the sounds on the null device and a fixed seed.
#pragma once

#include "FakeGL.h"
#include "TestSounds.h"
#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "rules/Random.h"
#include "session/GameSession.h"

#include <gtest/gtest.h>

#include <memory>

class ActorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::reset();
        fakegl::setTime(1000);
        session.frame.bottomY = 50;
        session.frame.topY = 550;
        session.frame.level = 1;
        session.formationX = 32;
        f = session.frame;
        f.now = 1000;
        f.dt = 0.016f;
        f.windowWidth = 800;
        f.windowHeight = 600;
        f.random = &random;
        f.sound = &testSounds();
        session.frame = f;  // what the session plays its own sounds through
        silence();
    }

    // Advances the clock by ms and makes that the frame time.
    void tick(int ms = 16) {
        fakegl::advance(ms);
        f.now += ms;
        f.dt = ms * 0.001f;
    }

    // Stops every sound, so that played() afterwards tells what a call started.
    static void silence() {
        for (int id = 0; id < soundCount; ++id) testSounds().stop(static_cast<SoundId>(id));
    }
    static bool played(SoundId id) { return testSounds().isPlaying(id); }

    // Runs frames of ms until the alien's attack run is over; the number of frames
    // taken, or -1 when the run has not ended after a minute of play.
    int runUntilHome(Alien& alien, int ms = 16) {
        for (int frames = 1; frames * ms <= 60000; ++frames) {
            tick(ms);
            alien.update(f);
            if (!alien.attacking) return frames;
        }
        return -1;
    }

    // A ship in play at (x, 50), owned by the session.
    PlayerShip& shipInPlay(float x = 388) {
        session.playerShip = std::make_unique<PlayerShip>();
        session.playerShip->setPosition(x, 50);
        return *session.playerShip;
    }

    // Builds an alien of kind T as the formation does, placed at (x, y).
    template <class T>
    std::unique_ptr<T> makeAlien(std::int32_t index, float x, float y) {
        auto alien = std::make_unique<T>(index, f);
        alien->setPosition(x, y);
        return alien;
    }

    Random random{1234};
    GameSession session;  // the actors' arena: missiles, hits, slots, the player's place
    Frame f;              // the frame the actors are updated with
};
