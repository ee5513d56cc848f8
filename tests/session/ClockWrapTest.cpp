// The toolkit's clock wraps from its largest value to its smallest after about 24.8 days
// of running (a game left paused on a desktop, a kiosk). A minute of play across the wrap,
// with random input, goes on as anywhere else: the formation drifts, attacks launch,
// exploding aliens end and are removed, a lost ship is replaced and the stage can be
// cleared; played straight through, paused across the wrap, or with one long frame across it.
#include "SessionFixture.h"

#include <GL/glut.h>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace {

enum class AcrossTheWrap { Playing, Paused, LongFrame };

constexpr int kWrapAt = 5000;        // ms of play before the clock wraps
constexpr int kPlayFor = 60000;      // ms of play in all
constexpr int kClearFrom = 45000;    // from here every alien is shot down
constexpr int kLongFrame = 5000;     // ms, the one long frame, starting 2 s before the wrap

class ClockWrap : public SessionTest, public ::testing::WithParamInterface<AcrossTheWrap> {
protected:
    // Random steering, firing and music, as a player might.
    void randomInput() {
        switch (std::rand() % 30) {
            case 0: press(' '); break;
            case 1: session.setArrowKey(GLUT_KEY_LEFT + std::rand() % 4, std::rand() % 2 != 0 ? KeyAction::Release : KeyAction::Press); break;
            case 2: press('m'); break;
            default: break;
        }
    }
};

TEST_P(ClockWrap, AMinuteOfPlayAcrossTheWrapGoesOnAsUsual) {
    const AcrossTheWrap how = GetParam();
    startGame(800, 600, INT_MAX - kWrapAt + 1);  // the clock reads INT_MIN after kWrapAt ms
    fakegl::setRecording(false);
    std::srand(99);
    const Probe everywhere(-4000, -4000, 10000, 10000);

    bool shipHit = false, alienHit = false, longFrameTaken = false;
    std::int32_t hitIndex = -1;
    int hitAlienGoneAfter = -1;  // ms of play from the hit until the alien was removed
    int drifts = 0, launches = 0, replacements = 0, reports = 0;
    int destroyedFor = 0;
    std::array<int, 30> explodingFor{};
    int played = 0;
    while (played < kPlayFor) {
        randomInput();
        // Events that straddle the wrap: a paused game, a lost ship, a shot-down alien.
        if (how == AcrossTheWrap::Paused)
            session.paused = played >= kWrapAt - 2000 && played < kWrapAt + 3000;
        if (!shipHit && played >= kWrapAt - 1500) {
            shipHit = true;
            session.playerShip->hit(session.frame);
        }
        if (!alienHit && played >= kWrapAt - 1000) {
            alienHit = true;
            Alien& alien = *session.aliens.front();
            hitIndex = alien.formationIndex;
            alien.hit(session.frame);
        }
        if (played >= kClearFrom && reports == 0) session.hitAlien(everywhere, true, session.frame);

        int ms = 1 + std::rand() % 32;
        if (how == AcrossTheWrap::LongFrame && !longFrameTaken && played >= kWrapAt - 2000) {
            longFrameTaken = true;
            ms = kLongFrame;
        }
        const std::uint32_t formationWas = session.formationX;
        const std::uint8_t attackersWere = session.attackingCount;
        const PlayerShip* shipWas = session.playerShip.get();
        const bool reportWas = session.stageReportShown;
        fakegl::advance(ms);
        played += ms;
        if (!runFrame()) newGame();
        const bool afterWrap = played > kWrapAt;
        if (session.stageReportShown && !reportWas) ++reports;
        if (session.stageReportShown) press(13);  // on to the next stage
        if (!afterWrap) continue;

        drifts += session.formationX != formationWas;
        launches += session.attackingCount > attackersWere;
        replacements += session.playerShip.get() != shipWas;
        // Stuck timers show as states that never end; a long frame counts as a short step.
        const int counted = session.paused ? 0 : std::min(ms, 100);
        destroyedFor = session.playerDestroyed ? destroyedFor + counted : 0;
        ASSERT_LT(destroyedFor, 15000) << "a lost ship is replaced, " << played << " ms in";
        std::array<int, 30> exploding{};
        for (const auto& alien : session.aliens)
            if (alien->exploding) exploding[alien->formationIndex] = explodingFor[alien->formationIndex] + counted;
        explodingFor = exploding;
        for (int t : explodingFor) ASSERT_LT(t, 3200) << "an explosion ends, " << played << " ms in";
        if (hitAlienGoneAfter < 0) {
            const bool present = std::any_of(session.aliens.begin(), session.aliens.end(),
                                             [&](const auto& a) { return a->formationIndex == hitIndex; });
            if (!present) hitAlienGoneAfter = played - (kWrapAt - 1000);
        }
    }
    EXPECT_GT(drifts, 50) << "the formation drifts after the wrap";
    EXPECT_GT(launches, 5) << "attack runs launch after the wrap";
    EXPECT_GT(replacements, 0) << "the ship lost before the wrap is replaced after it";
    EXPECT_GE(reports, 1) << "the stage can be cleared";
    EXPECT_GE(hitAlienGoneAfter, 3000) << "an alien shot down before the wrap explodes for 3 s...";
    EXPECT_LT(hitAlienGoneAfter, how == AcrossTheWrap::Playing ? 3100 : 8100) << "...and is then removed";

    // The aliens now in play were built after the wrap: they flap as usual.
    int flaps = 0;
    for (int i = 0; i < 40; ++i) {
        std::vector<std::uint32_t> before;
        for (const auto& alien : session.aliens) before.push_back(alien->frame);
        holdAttacks();
        frame(16);
        for (std::size_t k = 0; k < before.size() && k < session.aliens.size(); ++k)
            flaps += session.aliens[k]->frame != before[k];
    }
    EXPECT_GT(flaps, 10);
}

INSTANTIATE_TEST_SUITE_P(AcrossTheWrap, ClockWrap,
                         ::testing::Values(AcrossTheWrap::Playing, AcrossTheWrap::Paused, AcrossTheWrap::LongFrame),
                         [](const auto& info) {
                             switch (info.param) {
                                 case AcrossTheWrap::Playing: return "Playing";
                                 case AcrossTheWrap::Paused: return "Paused";
                                 default: return "LongFrame";
                             }
                         });

}  // namespace
