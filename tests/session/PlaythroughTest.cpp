// Whole stages played through the session's own operations, a long random game, and the
// frame path's allocations.
#include "CountingNew.h"
#include "SessionFixture.h"

#include <GL/glut.h>

#include <algorithm>
#include <cstdlib>

namespace {

class Playthrough : public SessionTest {
protected:
    void playRandomGame(int stallOneIn);
};

// The lowest alien that can still be shot: a laser from below meets it first.
Alien* lowestTarget(GameSession& session) {
    Alien* target = nullptr;
    for (auto& alien : session.aliens)
        if (!alien->exploding && (!target || alien->y < target->y)) target = alien.get();
    return target;
}

TEST_F(Playthrough, ClearingAStageShowsTheReportAndEnterStartsLevelTwo) {
    fakegl::setRecording(false);
    int frames = 0;
    while (!session.stageReportShown && frames < 5000) {
        holdAttacks();
        if (!session.playerShip->laser) {
            if (Alien* target = lowestTarget(session)) {
                session.playerShip->setPosition(target->x - 12, session.playerShip->y);
                press(' ');
            }
        }
        ASSERT_TRUE(frame());
        ++frames;
    }
    ASSERT_TRUE(session.stageReportShown);
    EXPECT_EQ(session.shotsFired, 30u);
    EXPECT_EQ(session.enemiesDestroyed, 30u);
    // 8 leaders at 75, 22 others at 50, and 5000 for every shot a hit.
    EXPECT_EQ(session.score, 8u * 75 + 22u * 50 + 5000);
    const char* lines[] = {"STAGE 1 COMPLETED", "SHOTS FIRED: 30", "ENEMIES DESTROYED: 30",
                           "ACCURACY: 100%",    "BONUS: 5000",     "PRESS ENTER TO CONTINUE"};
    ASSERT_EQ(session.reportLabels.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(textOf(*session.reportLabels[i]), lines[i]);
    EXPECT_EQ(textOf(*session.scoreLabel), "000006700");

    press(13);
    ASSERT_TRUE(frame());
    EXPECT_EQ(session.frame.level, 2);
    EXPECT_EQ(textOf(*session.levelLabel), "LEVEL 2");
    EXPECT_EQ(session.aliens.size(), 30u);
    EXPECT_EQ(session.playerShip->x, 388.0f);
    EXPECT_FALSE(session.stageReportShown);
}

// A long random game: keys, hits and frames of 1 to 40 ms with a few of 400 ms; with
// stalls, one frame in stallOneIn is a stall of up to a minute (a suspended or stopped
// process). Every state that should end, ends: counted in the motion a frame makes,
// so a stall counts as one short step.
void Playthrough::playRandomGame(int stallOneIn) {
    fakegl::setRecording(false);
    std::srand(7);
    // Anything destroys whatever alien it is tested against first.
    const Probe everywhere(-4000, -4000, 10000, 10000);
    int games = 1, stages = 0, gameOvers = 0;
    int destroyedFor = 0, stageFor = 0, glideFor = 0;  // ms of play
    for (int i = 0; i < 30000; ++i) {
        switch (std::rand() % 40) {
            case 0: press(' '); break;
            case 1: session.setArrowKey(GLUT_KEY_LEFT + std::rand() % 4, std::rand() % 2 != 0 ? KeyAction::Release : KeyAction::Press); break;
            case 2: press(std::rand() % 8 == 0 ? 'p' : 'm'); break;
            case 3: press(13); break;
            case 4: session.hitAlien(everywhere, true, session.frame); break;
            default: break;
        }
        if (session.paused && std::rand() % 30 == 0) press('p');
        int ms = std::rand() % 100 == 0 ? 400 : 1 + std::rand() % 40;
        if (stallOneIn > 0 && std::rand() % stallOneIn == 0) ms = 1000 + std::rand() % 59001;
        fakegl::advance(ms);
        const bool wasReport = session.stageReportShown;
        if (!runFrame()) {
            ++gameOvers;
            ASSERT_EQ(session.playerShip, nullptr);
            ASSERT_TRUE(session.reserveShips.empty());
            newGame();
            ++games;
            destroyedFor = stageFor = glideFor = 0;
            continue;
        }
        ASSERT_NE(session.playerShip, nullptr);
        // Every alien on a run is counted once, and only those.
        const auto onRuns = std::count_if(session.aliens.begin(), session.aliens.end(),
                                          [](const auto& alien) { return alien->attacking; });
        ASSERT_EQ(session.attackingCount, onRuns) << "frame " << i;
        ASSERT_LE(session.attackingCount, 4);
        if (!wasReport && session.stageReportShown) ++stages;

        // Without stalls every frame counts whole, as it always has.
        const int counted = stallOneIn > 0 ? std::min(ms, 100) : ms;
        glideFor = session.shipEntering ? glideFor + counted : 0;
        ASSERT_LT(glideFor, 3000) << "a new ship arrives";
        if (!session.paused) {
            destroyedFor = session.playerDestroyed ? destroyedFor + counted : 0;
            ASSERT_LT(destroyedFor, 60000) << "a lost ship is replaced or the game ends";
            stageFor = session.stageReportShown ? 0 : stageFor + counted;
            ASSERT_LT(stageFor, 120000) << "the stage ends";
        }
    }
    fakegl::setRecording(true);
    EXPECT_GE(stages, 5);
    ::testing::Test::RecordProperty("games", games);
    ::testing::Test::RecordProperty("gameOvers", gameOvers);
    ::testing::Test::RecordProperty("stages", stages);
}

TEST_F(Playthrough, LongRandomGameNeverCrashesOrSticks) { playRandomGame(0); }

TEST_F(Playthrough, LongRandomGameWithStallsNeverCrashesOrSticks) { playRandomGame(200); }

TEST_F(Playthrough, SteadyFramesAllocateNothing) {
    fakegl::setRecording(false);
    for (int i = 0; i < 10; ++i) frame();
    long counted = 0;
    for (bool paused : {false, true}) {
        session.paused = paused;
        for (std::int32_t keys : {0, +KeyLeft, +KeyRight, +KeyUp}) {
            session.arrowKeys = keys;
            holdAttacks();
            allocations = 0;
            countingAllocations = true;
            for (int i = 0; i < 100; ++i) frame(16);  // several drift steps among them
            countingAllocations = false;
            counted += allocations;
        }
    }
    fakegl::setRecording(true);
    EXPECT_EQ(counted, 0);
}

}  // namespace
