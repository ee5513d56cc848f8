// The title's demo: after kDemoIdleMs on the title with no key, click, touch or pad press,
// a recorded game plays there, silently and in a game of its own (the title's own game and
// its next seed stay as they were), with "DEMO" in the band above the field. It plays the
// best game kept when that replay reads and plays true under these rules, else the game's
// own demo replay, shipped beside the sounds. It lasts at most kDemoLongestMs, or to the
// recorded game's end; Game ends it sooner on any press.
#pragma once

#include "app/DemoSchedule.h"
#include "app/FrameDriver.h"
#include "app/ReplayPlayer.h"
#include "replay/Replay.h"
#include "sound/SoundSink.h"
#include "text/TextLabel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr std::int64_t kDemoIdleMs = 20000;
constexpr std::int64_t kDemoLongestMs = 60000;
// The shipped demo, found from the data folder the game runs in, as its sounds are.
constexpr char kShippedDemoPath[] = "demo.zvr";

// The replay a demo plays, or none (`ok` false), and what was wrong on the way.
struct DemoChoice {
    bool ok = false;
    replay::Replay replay;
    // One line for stderr when a replay was passed over (best kept spoiled, shipped missing).
    std::string complaint;
};

// Chooses the demo: the best kept (`best`, its bytes; empty when none) when it reads and its
// first kDemoLongestMs play true, else the replay at `shippedPath` under the same test. The
// test plays a minute of game, so it goes a stretch at a time (step), never inside a frame.
class DemoChooser {
public:
    DemoChooser(std::vector<std::uint8_t> best, std::string shippedPath);
    DemoChooser(const DemoChooser&) = delete;
    DemoChooser& operator=(const DemoChooser&) = delete;
    ~DemoChooser();

    // Tests a stretch of the replay under test; false once the choice is made.
    bool step();
    // The choice, once step has answered false.
    DemoChoice& choice() { return chosen; }

private:
    struct Trial;
    // Sets up the test of the next replay in line; false when none is left.
    bool tryNext();
    void passOver(const std::string& reason);

    std::vector<std::uint8_t> best;
    std::string shippedPath;
    int next = 0;  // 0 the best kept, 1 the shipped one, 2 none left
    std::unique_ptr<Trial> trial;
    DemoChoice chosen;
};

// The title's demo for `game` chosen at start-up from the best kept replay and the shipped
// one at `shippedPath`, in turns (platform::inTurns); a replay passed over is said on
// stderr, once. `game` must outlive the choosing.
void chooseDemoInTurns(Game& game, const std::string& shippedPath = kShippedDemoPath);

class Demo {
public:
    // The demo of `replay`, starting at the title's time `now`.
    Demo(replay::Replay replay, std::int64_t now);
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    // Plays the recorded frames the time up to `now` covers; false once the demo is over.
    bool advance(std::int64_t now);
    // The recorded game as it stands, and the caption (no clear, no swap).
    void draw() const;

    const replay::Replay recorded;
    Silence silence;
    std::unique_ptr<Game> game;
    TextLabel caption;

private:
    ReplayPlayer player;
    FrameDriver driver;  // handed the title's time, which starts at `startMs`
    std::int64_t startMs;
};
