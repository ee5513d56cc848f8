// Collisions between laser, ship, aliens and missiles, and what each is worth.
#include "SessionFixture.h"

#include "actors/LeaderAlien.h"

#include <cstdio>

namespace {

using Scoring = SessionTest;

// A 4 x 4 box on the alien's centre.
Probe probeOn(const Actor& target) { return Probe(target.x - 2, target.y - 2, 4, 4); }

// An attack doubles what an alien is worth at home: 50 to 100, or 75 to 150 for a leader. A leader
// that is hovering or diving is worth 300.
TEST_F(Scoring, LaserKillsScoreByKindAndState) {
    struct Case {
        const char* name;
        std::int32_t index;
        bool attacking;
        KamikazeState kamikazeState;  // leaders only
        std::uint32_t points;
    };
    // Also fills the column for common and flank aliens, where the state is not used.
    constexpr auto kSwooping = KamikazeState::Swooping;
    for (const Case& c : {Case{"common at home", 15, false, kSwooping, 50},
                          Case{"common attacking", 15, true, kSwooping, 100},
                          Case{"flank at home", 19, false, kSwooping, 50},
                          Case{"flank attacking", 19, true, kSwooping, 100},
                          Case{"leader at home", 4, false, kSwooping, 75},
                          Case{"leader swooping", 4, true, kSwooping, 150},
                          Case{"leader hovering", 4, true, KamikazeState::Hovering, 300},
                          Case{"leader kamikaze", 4, true, KamikazeState::Diving, 300}}) {
        SCOPED_TRACE(c.name);
        startGame(800, 600);
        Alien& alien = alienWithIndex(c.index);
        // The flag and the session's count have to agree, so a run staged by hand sets both; the
        // hit then has one run to take off.
        if (c.attacking) {
            alien.attacking = true;
            session.attackingCount = 1;
        }
        // The cast gives null for the other kinds, which have no such state to set.
        if (auto* leader = dynamic_cast<LeaderAlien*>(&alien)) leader->kamikazeState = c.kamikazeState;

        EXPECT_TRUE(session.hitAlien(probeOn(alien), true, session.frame));
        EXPECT_EQ(session.score, c.points);
        EXPECT_EQ(session.enemiesDestroyed, 1u);
        EXPECT_TRUE(alien.exploding);
        EXPECT_FALSE(alien.attacking);
        EXPECT_EQ(session.attackingCount, 0) << "lowered once for the run";
        char caption[16];
        std::snprintf(caption, sizeof caption, "%09u", c.points);
        // hitAlien refreshes the caption itself; the test makes no separate call for it.
        EXPECT_EQ(textOf(*session.scoreLabel), caption);
    }
}

TEST_F(Scoring, FirstOverlapInListOrderWinsAndExplodingAliensAreSkipped) {
    // Leader 1 (first in the list, x = 80) and flank 0 (ninth, x = 32) under one wide box.
    Alien& leader = alienWithIndex(1);
    Alien& flank = alienWithIndex(0);
    // Spans x from 40 to 70 and y from 510 to 526, so it lies between the two centres at 32 and 80
    // and touches the edge of each alien's box. The lower index and the smaller x belong to the
    // flank alien, yet the leader is hit first.
    const Probe both(40, 510, 30, 16);
    EXPECT_TRUE(session.hitAlien(both, true, session.frame));
    EXPECT_TRUE(leader.exploding);
    EXPECT_FALSE(flank.exploding);
    EXPECT_TRUE(session.hitAlien(both, true, session.frame));
    EXPECT_TRUE(flank.exploding);
    // Both aliens are exploding by now, so the same box finds nothing and the totals below stay at
    // 75 + 50 points and two kills.
    EXPECT_FALSE(session.hitAlien(both, true, session.frame));
    EXPECT_FALSE(session.hitAlien(both, false, session.frame));
    EXPECT_EQ(session.score, 125u);
    EXPECT_EQ(session.enemiesDestroyed, 2u);
}

TEST_F(Scoring, RammingDestroysShipAndAlienAndCountsNothing) {
    holdAttacks();
    Alien& alien = alienWithIndex(24);
    PlayerShip& ship = *session.playerShip;
    alien.attacking = true;
    session.attackingCount = 1;
    // Half the ship's width to the right and 16 up from its corner, which puts the alien's centre
    // well inside the ship's box.
    alien.setPosition(ship.x + 12, ship.y + 16);
    // The ship's ramming test runs before the alien moves.
    frame();
    EXPECT_TRUE(alien.exploding);
    EXPECT_TRUE(ship.exploding);
    // Unlike a laser kill, the crash gives no points and does not count as a kill, but it still
    // ends the alien's run and lowers the count.
    EXPECT_EQ(session.score, 0u);
    EXPECT_EQ(session.enemiesDestroyed, 0u);
    EXPECT_EQ(session.attackingCount, 0);
}

TEST_F(Scoring, MissilesStrikeTheShipOnceAndVanishBelowTheLine) {
    holdAttacks();
    // A null missile is dropped and never enters the list.
    session.addMissile(nullptr);
    EXPECT_TRUE(session.missiles.empty());

    PlayerShip& ship = *session.playerShip;
    const Vec2 at = session.playerPosition();
    EXPECT_EQ(at.x, ship.x);
    EXPECT_EQ(at.y, ship.y);

    AlienMissile onShip(0, 0);
    onShip.setPosition(ship.x + 12, ship.y + 16);
    EXPECT_TRUE(session.missileHitsPlayer(onShip));
    EXPECT_TRUE(ship.exploding);
    // The amount of debris shows whether the explosion was started again; the second hit must
    // leave it as it was.
    const std::size_t debris = ship.debris.size();
    EXPECT_TRUE(session.missileHitsPlayer(onShip)) << "consumed by an exploding ship too";
    EXPECT_EQ(ship.debris.size(), debris);

    // Missiles in flight: one reaching the ship, one falling past the line, one far off.
    for (float x : {ship.x + 12, 600.0f, 600.0f}) {
        session.addMissile(std::make_unique<AlienMissile>(0, 0));
        session.missiles.back()->setPosition(x, 300);
    }
    session.missiles[0]->setPosition(ship.x + 12, ship.y + 20);
    // Half a unit above the line at 50, so one frame's fall is enough to carry it past.
    session.missiles[1]->setPosition(600, 50.5f);
    // Kept to prove that the survivor is the same object once the two before it are removed from
    // the list.
    AlienMissile* far = session.missiles[2].get();
    frame();
    // The ship is still exploding from the first hit, yet it takes the missile that reaches it.
    ASSERT_EQ(session.missiles.size(), 1u);
    EXPECT_EQ(session.missiles[0].get(), far);

    // Between ships there is no target: missiles pass, and the player's position reads as the
    // origin.
    session.playerShip.reset();
    EXPECT_FALSE(session.missileHitsPlayer(*far));
    const Vec2 none = session.playerPosition();
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

}  // namespace
