// The formation's build order, home positions and drift, and taking ships from the reserve.
#include "SessionFixture.h"

#include "actors/FlankAlien.h"
#include "actors/LeaderAlien.h"

#include <vector>

namespace {

using Formation = SessionTest;

// The index packs a place as row * 10 + column: 13 is column 3 of row 1, so its home is x = 32 +
// 48 * 3 = 176 and y = 518 - 48 = 470.
TEST_F(Formation, ThirtyAliensInListOrderAtTheirHomes) {
    // Leaders 1 to 8 come first, then the flank aliens of columns 0 and 9, then the rest. The
    // order matters because hitAlien takes the first overlap in the list.
    const std::vector<std::int32_t> order = {1,  2,  3,  4,  5,  6,  7,  8,  0,  9,  10, 19, 20, 29, 11,
                                             12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 27, 28};
    ASSERT_EQ(session.aliens.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Alien* alien = session.aliens[i].get();
        const std::int32_t index = alien->formationIndex;
        const std::int32_t column = index % 10, row = index / 10;
        SCOPED_TRACE(index);
        EXPECT_EQ(index, order[i]);
        const bool flank = column == 0 || column == 9;
        EXPECT_EQ(dynamic_cast<const LeaderAlien*>(alien) != nullptr, row == 0 && !flank);
        EXPECT_EQ(dynamic_cast<const FlankAlien*>(alien) != nullptr, flank);
        EXPECT_EQ(alien->x, static_cast<float>(32 + 48 * column));
        EXPECT_EQ(alien->y, static_cast<float>(518 - 48 * row));
    }
}

TEST_F(Formation, DriftTurnsAtTheRightLimitAndAtTheLeft) {
    ASSERT_EQ(session.formationMaxX, 320u);
    holdAttacks();
    frame();  // the first step of a new game is due at once
    const auto stepsFrom = [this](std::uint32_t x, std::int8_t step, int count) {
        session.formationX = x;
        session.formationStep = step;
        std::vector<std::uint32_t> seen;
        for (int i = 0; i < count; ++i) {
            // One millisecond over the 500 ms interval, so each call finds exactly one step due.
            frame(501);
            seen.push_back(session.formationX);
        }
        return seen;
    };
    // The two limits differ: 320 is left on the very next step, while 32 is held for a second step
    // before the drift turns to 33.
    EXPECT_EQ(stepsFrom(318, 1, 4), (std::vector<std::uint32_t>{319, 320, 319, 318}));
    EXPECT_EQ(stepsFrom(34, -1, 4), (std::vector<std::uint32_t>{33, 32, 32, 33}));
    // Aliens at home follow each step: column 3 of the middle row.
    EXPECT_EQ(alienWithIndex(13).x, static_cast<float>(33 + 3 * 48));

    // One step per 500 ms, however many frames run.
    const std::uint32_t before = session.formationX;
    for (int i = 0; i < 40; ++i) frame(16);  // 640 ms
    EXPECT_EQ(session.formationX, before + 1);
}

TEST_F(Formation, PausedDriftReplacesHomeAliensWithoutMovingAndLeavesAttackersAlone) {
    holdAttacks();
    frame();
    Alien& home = alienWithIndex(22);
    Alien& raider = alienWithIndex(25);
    const float homeX = home.x;
    // Put off its place, so that only the paused step can bring it back to homeX.
    home.setPosition(0, 0);
    raider.attacking = true;
    raider.setPosition(5, 5);
    // Read after the opening frame, whose step is due at once, so a later change could only come
    // from the paused frame.
    const std::uint32_t x = session.formationX;
    press('p');
    frame(501);
    EXPECT_EQ(session.formationX, x);
    EXPECT_EQ(home.x, homeX);
    EXPECT_EQ(raider.x, 5.0f);
    raider.attacking = false;  // it never started a real run
}

TEST_F(Formation, TakeNextShipGlidesFromTheIconOrFailsOnAnEmptyReserve) {
    PlayerShip* next = session.reserveShips.back().get();
    ASSERT_TRUE(session.takeNextShip(false));
    EXPECT_EQ(session.playerShip.get(), next);
    EXPECT_TRUE(session.shipEntering);
    // 800 - 2 * 29 = 742, the place of the second reserve icon, where the glide begins.
    EXPECT_EQ(next->x, 742.0f);
    EXPECT_EQ(next->y, 5.0f);
    EXPECT_EQ(session.reserveShips.size(), 1u);

    clearOwned(session.reserveShips);
    // A failed take returns false and leaves the ship already in play where it is.
    EXPECT_FALSE(session.takeNextShip(true));
    EXPECT_EQ(session.playerShip.get(), next);
}

}  // namespace
