// The running game: one object that holds the session, the sound it plays through, the
// screens and which one shows, the clock and the random source. The shell's callbacks
// only record input here; each frame applies what was recorded, then updates, then draws.
#pragma once

#include "app/DemoSchedule.h"
#include "app/Gamepad.h"
#include "app/Recorder.h"
#include "app/ScreenList.h"
#include "app/ScreenState.h"
#include "core/Clock.h"
#include "core/Keys.h"
#include "rules/EpochKey.h"
#include "rules/Random.h"
#include "rules/RulesVersion.h"
#include "platform/Pad.h"
#include "replay/ReplayWriter.h"
#include "session/GameSession.h"
#include "sound/SoundSink.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the shell reads once at a frame's start.
struct FrameInput {
    std::uint32_t toolkitMs = 0;  // the toolkit's elapsed-time count
    std::int32_t windowWidth = 800;
    std::int32_t windowHeight = 600;
};

class Demo;

// Who plays the games of a Game.
enum class PlayedBy {
    Player,  // a person, live: each game recorded and kept, F11 switches full screen, "q" leaves
    Replay,  // a replay played back: nothing recorded or kept, "q" ends only the game played back
    Tool,    // a tool (the bot, the soak, a test): recorded, nothing kept, "q" ends only the game
};

// What the shell sets up once, when it makes a Game.
struct GameOptions {
    explicit GameOptions(std::uint64_t seed, PlayedBy playedBy = PlayedBy::Player, bool demoOn = false)
        : seed(seed), playedBy(playedBy), demoOn(demoOn) {}

    std::uint64_t seed;  // the first game's random numbers
    PlayedBy playedBy = PlayedBy::Player;
    // The title's demo (app/Demo.h): off unless the program turns it on (--no-demo keeps it
    // off). Any key, click, touch or pad press on the title restarts the idle count; during
    // the demo it ends the demo, brings back the title and does nothing else.
    bool demoOn = false;
    // The rules its games play by: the current, or a replay's own (kOldestRulesVersion on).
    std::uint32_t rulesVersion = kRulesVersion;
};

// A game that ended in the frame: by game over or by quitting.
struct FinishedGame {
    bool byGameOver = false;
    // Its score beat the high score the Game was told (openTitle): GAME OVER says so, and the
    // shell keeps the score.
    bool newHighScore = false;
    std::uint32_t score = 0;
};

// What a frame hands back for the program to do: the frame itself reads and writes no file,
// leaves nothing and switches no window.
struct FrameResult {
    // The game under way ended; a live game's replay is then Game::lastReplay.
    std::optional<FinishedGame> finished;
    // The checkpoint the frame made, if one was due.
    std::optional<replay::Checkpoint> checkpoint;
    // A game started and took the next seed (and token): the shell picks the next ones.
    bool seedTaken = false;
    // F11 was pressed: full screen on if it is off, off if it is on.
    bool switchFullScreen = false;
    // The player left the program ("q", or "n" at GAME OVER).
    bool quit = false;
};

// Which screen a player sees: the title, play, the stage report or GAME OVER (the page's
// numbering, 0 to 3).
enum class ShownScreen { Title = 0, Playing = 1, StageReport = 2, GameOver = 3 };

class Game : private PadKeys {
public:
    // A game on the title screen's state (no captions yet), playing through `sound`, which
    // must outlive it.
    Game(SoundSink& sound, GameOptions options);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // --- Input, recorded as it comes and applied at the start of the next update
    void recordKey(unsigned char key);
    void recordSpecial(int key, KeyAction action);
    void recordPad(const PadState& pad);
    // A finger of the page's touch controls coming down or lifting.
    void recordTouch(TouchZone zone, KeyAction action);
    // The window was minimised or fully covered (the tab went to the background).
    void recordWindowHidden();
    // A mouse button pressed on the game: no part of play, but the title hears it (see demoOn).
    void recordClick();

    // Applies the recorded input, then advances the screen shown by one frame at the time
    // and window size read for it. Draws nothing; what the program must do is the result.
    FrameResult update(const FrameInput& input);
    // Draws the screen shown as the last update left it (no clear, no swap).
    void draw() const;
    // True while the screen shown changes little or not at all from frame to frame: the
    // title with no demo, GAME OVER once its captions have faded in, play while paused
    // (only the stars move). The desktop then draws at a low rate; play does not depend
    // on it, as motion follows the clock.
    bool still() const;

    // The title screen with its opening sound, as at start-up and on the page's "Play again";
    // `highScore` is the best kept, which a game's end compares its score with.
    void openTitle(std::uint32_t highScore);
    // The best score kept, as the shell last read it: a game's end compares its score with
    // it (another copy of the game may have kept a higher one since the title showed).
    void tellHighScore(std::uint32_t best) { highScore = best; }
    // Stops every sound and lets go of the held arrows (the page takes over).
    void stop();
    // The seed and score server's token ("" for none) the next game takes. The update draws
    // no randomness of its own: the shell picks a fresh seed outside it whenever a game has
    // taken this one (FrameResult::seedTaken). A token is not used twice.
    void nextGame(std::uint64_t seed, std::string token);
    // An epoch's key from the score server, for the game under way, or for the next game when
    // none is under way. A game takes up each epoch's key when its play time reaches it
    // (rules 2 on); reaching one with no key given, it keys that epoch and every later one
    // from its seed at once (localEpochKey) and never waits. nextGame forgets the keys given
    // for the next game.
    void giveKey(std::uint32_t epoch, const EpochKey& key);
    // The first epoch the game under way (or the last played) keyed from its seed; none when
    // every key it took up was given (and under rules 1, which key nothing).
    std::optional<std::uint32_t> keyedLocallyFrom() const { return localFrom; }
    // The replay the title's demo plays from now on (chosen outside any frame: app/Demo.h).
    void offerDemo(std::optional<replay::Replay> replay);
    // The world table's answer, shown as one line on the GAME OVER screen.
    void showTableVerdict(const char* text);
    // Takes the last screen's prompt away (a replay watched to its end says so there instead).
    void removePrompt() { screenList.removePrompt(); }

    // --- What the game shows and holds, for the shell, the watcher, the page and the tests
    PlayedBy playedBy() const { return options.playedBy; }
    std::uint32_t rulesVersion() const { return options.rulesVersion; }
    const GameSession& session() const { return play; }
    const ScreenList& screens() const { return screenList; }
    ScreenState screen() const { return shown; }
    ShownScreen screenShown() const;
    SoundSink& sound() const { return soundSink; }
    bool demoShowing() const { return demoSchedule.showing() != nullptr; }
    const Demo* currentDemo() const { return demoSchedule.showing(); }
    std::uint64_t nextSeed() const { return seedOfNext; }
    const std::string& nextToken() const { return tokenOfNext; }

    // --- Replays. Every game, from the frame whose input starts it to game over or quit, is
    // tallied: its frames and play time, a checkpoint every kCheckpointEveryMs of play, and
    // its end. Live, the tally is written as a replay; played back, it is what the player
    // compares with the file.

    // The tally of the game under way (inGame), or of the last one.
    bool inGame() const { return recorder.inGame(); }
    std::uint64_t gameFrames() const { return recorder.frames(); }
    std::uint64_t gamePlayMs() const { return recorder.playMs(); }
    // The seed of the game under way or last played, and the token it took ("" for none).
    std::uint64_t gameSeed() const { return seedOfGame; }
    const std::string& gameToken() const { return tokenOfGame; }
    // The last finished recording's bytes (empty for a game past the longest a replay holds).
    const std::vector<std::uint8_t>& lastReplay() const { return recorder.lastReplay(); }
    // The journal itself: the keys taken up, and a live game's header and records so far.
    const Recorder& journal() const { return recorder; }

private:
    friend struct GameSetUp;  // the tests' way to put a game in a position

    struct Input {
        enum class Kind { Key, Special, Pad, Touch, Hidden, Click } kind;
        unsigned char key;
        int special;
        KeyAction action;
        PadState pad;
    };

    // The frame for this moment: its time, window and the game's services.
    Frame frameFor(std::int64_t now, const FrameInput& input);
    // Applies what was recorded since the last frame (GameInput.cpp).
    void applyPending(const Frame& frame);
    void apply(const Input& input, const Frame& frame);
    void pressKey(unsigned char key, const Frame& frame);
    void pressSpecial(int key, KeyAction action);
    void windowHidden();
    void startGame(const Frame& frame);
    // Re-keys the random numbers for `epoch` (a given key or a local one) and journals it.
    void keyEpoch(std::uint32_t epoch);
    // At a frame's start in a game under way: the epoch its play time reaches, if past the last.
    void keyEpochDue();
    void endGame();
    void quit();
    // After a frame of a game: its step and inputs to the recording, a checkpoint when due,
    // and the end when the game ended.
    void tallyFrame();
    void finishGame();
    // A press on the title: the idle count starts again; true when it ended the demo (the
    // press then does nothing else).
    bool titlePressed();
    void updateTitle(std::int64_t now);
    void stopSounds();

    // PadKeys: the pad types on the current screen, within the frame being applied.
    ScreenState padScreen() const override { return shown; }
    bool padAtStageReport() const override { return play.stageReportShown; }
    void padKey(unsigned char key) override { pressKey(key, applying); }
    void padSpecial(int key, KeyAction action) override { pressSpecial(key, action); }

    GameOptions options;
    GameSession play;
    ScreenList screenList;
    ScreenState shown = ScreenState::Title;
    Clock clock;
    Random random;
    SoundSink& soundSink;
    std::uint32_t highScore = 0;  // the best kept, as the shell last said

    std::uint64_t seedOfNext;
    std::string tokenOfNext;
    std::uint64_t seedOfGame = 0;
    std::string tokenOfGame;
    std::map<std::uint32_t, EpochKey> keysOfNext;  // given before the next game starts
    std::map<std::uint32_t, EpochKey> keysOfGame;  // given for the game under way
    std::uint32_t epochKeyed = 0;                  // the last epoch the game under way keyed
    std::optional<std::uint32_t> localFrom;
    Recorder recorder;

    FrameResult result;          // what the frame being run hands back
    bool quitDuringFrame = false;  // the rest of the frame's input and its update are skipped
    PadState lastPad;            // the previous reading, which the next is compared with
    bool f11Held = false;        // one full-screen switch per press of F11
    // The time of the frame that applied F11's key-up, while it has not gone down again.
    std::optional<std::int64_t> f11ReleasedAt;
    std::vector<Input> pending;  // recorded since the last update, in order
    Frame applying;              // the frame whose input is being applied
    std::int64_t lastNow = 0;    // the previous frame's time
    std::uint32_t frameStep = 0; // ms since the previous frame
    bool gameEndedThisFrame = false;  // by game over or by quitting
    DemoSchedule demoSchedule;
};
