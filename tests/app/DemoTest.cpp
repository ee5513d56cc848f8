// The title's demo: when it starts and ends, what it plays, and what a press does meanwhile.
#include "AppFixture.h"
#include "DrawnBox.h"
#include "ScratchDataHome.h"

#include "app/Demo.h"
#include "app/Gamepad.h"
#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"
#include "session/GameSession.h"
#include "text/TextLabel.h"

#include <GL/glut.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace {

const std::string kShipped = ZV_BUILD_DIR "/demo.zvr";

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A game recorded as the game records every game: Enter, `playMs` of play paused after
// its first second (so that nothing ends it early), then q.
std::vector<std::uint8_t> pausedGame(std::uint64_t seed, std::uint32_t playMs) {
    Silence silence;
    Game recorder(silence, GameOptions{seed, PlayedBy::Tool});
    std::uint32_t ms = 1000;
    const auto frame = [&] { recorder.update({ms += 16, 800, 600}); };
    frame();  // on the title first, as a player's game: its first step is a frame's
    recorder.recordKey(keys::Enter);
    frame();
    for (std::uint32_t t = 0; t < playMs; t += 16) {
        if (t == 992) recorder.recordKey('p');
        frame();
    }
    recorder.recordKey('q');
    frame();
    return recorder.lastReplay();
}

class DemoTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        dataHome = std::make_unique<ScratchDataHome>();
        GameSetUp::options(game).demoOn = true;
        choose();
        shippedSeed = replay::readFile(kShipped).replay.seed;
    }
    void TearDown() override { dataHome.reset(); }

    // The demo chosen as at start-up, from the best game kept and the shipped demo at `shipped`.
    void choose(const std::string& shipped = kShipped) { chooseDemoInTurns(game, shipped); }

    // Frames of 100 ms for `ms`, as a window left alone runs them.
    void idle(int ms) {
        for (int t = 0; t < ms; t += 100) frame(100);
    }
    std::string bestPath() const { return dataHome->path + "/zolga-virade/replays/best.zvr"; }
    void keepBest(const std::vector<std::uint8_t>& bytes) {
        std::system(("mkdir -p '" + dataHome->path + "/zolga-virade/replays'").c_str());
        std::ofstream(bestPath(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }
    std::uint64_t demoSeed() const { return game.currentDemo()->recorded.seed; }
    // The title as it stands when no demo shows and no game has started.
    void expectTitle(const std::string& why) {
        EXPECT_FALSE(game.demoShowing()) << why;
        EXPECT_EQ(screenState, ScreenState::Title) << why;
        EXPECT_FALSE(game.inGame()) << why;
        EXPECT_EQ(game.nextSeed(), 1u) << why << ": no game took the first seed";
        EXPECT_EQ(screenList.labels.size(), 8u) << why << ": the title's captions";
    }

    std::unique_ptr<ScratchDataHome> dataHome;
    std::uint64_t shippedSeed = 0;
};

// A press on the title restarts its idle count; during the demo any press ends it, brings back
// the title and does nothing else: not even the Enter (pad south, tap) that starts a game there.
TEST_F(DemoTest, APressRestartsTheIdleCountAndEndsTheDemoWithoutStartingAGame) {
    struct Press {
        const char* name;
        bool startsAGameOnTheTitle;
        std::function<void()> press;
    };
    const Press presses[] = {
        {"Enter", true, [&] { key(keys::Enter); }},
        {"space", false, [&] { key(' '); }},
        {"left arrow", false, [&] { special(keys::Left, KeyAction::Press), special(keys::Left, KeyAction::Release); }},
        {"pad south", true, [&] { pad({PadSouth, 0, 0}), pad({}); }},
        {"pad stick", false, [&] { pad({0, -1, 0}), pad({}); }},
        {"tap", true, [&] {
             game.recordTouch(TouchZone::Middle, KeyAction::Press), frame();
             game.recordTouch(TouchZone::Middle, KeyAction::Release), frame();
         }},
        {"click", false, [&] {
             onMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 5, 5), frame();
             onMouse(GLUT_LEFT_BUTTON, GLUT_UP, 5, 5), frame();
         }},
    };
    frame();
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        idle(19000);
        EXPECT_FALSE(game.demoShowing()) << "not before 20 s";
        if (!p.startsAGameOnTheTitle) {
            p.press();
            idle(19500);
            EXPECT_FALSE(game.demoShowing()) << "the press at 19 s started the count again";
        }
        idle(1100);
        ASSERT_TRUE(game.demoShowing()) << "20 s idle";
        EXPECT_EQ(demoSeed(), shippedSeed) << "no best game kept: the shipped demo";
        idle(3000);
        ASSERT_EQ(game.currentDemo()->game->screen(), ScreenState::Playing);
        EXPECT_TRUE(game.currentDemo()->game->inGame());
        p.press();
        expectTitle(p.name);
    }
}

TEST_F(DemoTest, ShowsDemoAboveTheFieldClearOfTheHudAndPlaysSilently) {
    frame();
    idle(25000);
    ASSERT_TRUE(game.demoShowing());
    const Demo& demo = *game.currentDemo();
    EXPECT_EQ(&demo.game->sound(), &demo.silence) << "the recorded game plays through silence";
    const GameSession& played = demo.game->session();
    EXPECT_EQ(demo.caption.text(), "DEMO");
    const Box caption = drawnBox(demo.caption);
    EXPECT_GT(caption.y0, static_cast<float>(played.topY)) << "above the field's top line";
    EXPECT_LT(caption.y1, 600.0f);
    EXPECT_FALSE(caption.meets(drawnBox(*played.scoreLabel)));
    EXPECT_FALSE(caption.meets(drawnBox(*played.levelLabel)));
    // The window shows the recorded game with the caption: orange strokes above the line.
    fakegl::clearLog();
    game.draw();
    std::size_t captionStrokes = 0, fieldStrokes = 0;
    for (const auto& p : fakegl::primitives()) {
        const bool orange = p.colour == fakegl::Colour{255, 128, 0};
        for (const auto& v : p.vertices) (orange && v.y > static_cast<float>(played.topY) ? captionStrokes : fieldStrokes) += 1;
    }
    EXPECT_GT(captionStrokes, 0u);
    EXPECT_GT(fieldStrokes, 100u) << "the playing screen is drawn";
}

TEST_F(DemoTest, EndsAfterSixtySecondsOrWithItsRecordedGameAndTheTitleReturns) {
    const std::pair<std::uint32_t, int> cases[] = {
        {70000, 60000},  // a longer game: cut at a minute
        {8000, 8100},    // a short one: over with it (Enter, 8 s, q)
    };
    for (const auto& [playMs, shownMs] : cases) {
        SCOPED_TRACE(playMs);
        keepBest(pausedGame(77, playMs));
        choose();
        game.openTitle(0);
        frame();
        idle(20000);
        ASSERT_TRUE(game.demoShowing());
        EXPECT_EQ(demoSeed(), 77u) << "the best game kept";
        idle(shownMs - 300);
        EXPECT_TRUE(game.demoShowing());
        idle(500);
        expectTitle("after the demo");
        idle(19500);
        EXPECT_FALSE(game.demoShowing()) << "the idle count starts again with the title";
        idle(600);
        EXPECT_TRUE(game.demoShowing());
    }
}

TEST_F(DemoTest, NoDemoKeepsTheTitle) {
    GameSetUp::options(game).demoOn = false;
    frame();
    idle(90000);
    expectTitle("--no-demo");
}

// A best game that cannot play as a demo is passed over for the shipped one, said once on
// stderr, and left as it is.
TEST_F(DemoTest, ABestGameThatDoesNotPlayGivesWayToTheShippedDemoAndIsKept) {
    const std::vector<std::uint8_t> good = pausedGame(77, 12000);
    std::vector<std::uint8_t> damaged = good;
    damaged[damaged.size() / 2] ^= 0x40;
    // Another first key: the game draws other numbers from its start.
    replay::Replay rekeyed = replay::decode(good.data(), good.size()).replay;
    rekeyed.keys.at(0).key.bytes[0] ^= 1;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;  // empty: none kept
        bool folder;                      // a folder where the file should be
        std::uint64_t seed;
        const char* said;  // part of the stderr line, "" for none
    } cases[] = {
        {"none kept", {}, false, shippedSeed, ""},
        {"kept and good", good, false, 77, ""},
        {"not a replay", {'h', 'i', '\n'}, false, shippedSeed, "best game's replay does not play"},
        {"damaged", damaged, false, shippedSeed, "damaged"},
        {"diverges", replay::encode(rekeyed), false, shippedSeed, "diverges under these rules"},
        {"a folder", {}, true, shippedSeed, "not a regular file"},
        {"over 4 MB", std::vector<std::uint8_t>(4 * 1024 * 1024 + 1, 'Z'), false, shippedSeed, "larger than 4194304 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + dataHome->path + "/zolga-virade'").c_str());
        if (!c.bytes.empty()) keepBest(c.bytes);
        if (c.folder) std::system(("mkdir -p '" + bestPath() + "'").c_str());
        game.openTitle(0);
        frame();
        ::testing::internal::CaptureStderr();
        choose();
        idle(20000);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(game.demoShowing());
        EXPECT_EQ(demoSeed(), c.seed);
        if (*c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        if (!c.bytes.empty()) {
            EXPECT_EQ(fileBytes(bestPath()), c.bytes) << "the kept file is left as it was";
        }
        struct stat info {};
        if (c.folder) {
            EXPECT_TRUE(::stat(bestPath().c_str(), &info) == 0 && S_ISDIR(info.st_mode));
        }
    }
}

TEST_F(DemoTest, WithNeitherReplayTheTitleStaysAndSaysSoOnce) {
    const std::string missing = dataHome->path + "/no-such-demo.zvr";
    frame();
    ::testing::internal::CaptureStderr();
    choose(missing);
    idle(45000);
    const std::string said = ::testing::internal::GetCapturedStderr();
    expectTitle("no demo to play");
    EXPECT_EQ(said, "zolga-virade: no demo: " + missing + ": The file cannot be opened: No such file or directory.\n")
        << "one line, said when the demo was chosen";
}

}  // namespace
