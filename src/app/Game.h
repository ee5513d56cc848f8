// The running game: one object that holds the session, the sound it plays through, the
// screens and which one shows, the clock and the random source. The shell's callbacks
// only record input here; each frame applies what was recorded, then updates, then draws.
#pragma once

#include "app/Gamepad.h"
#include "app/ScreenList.h"
#include "app/ScreenState.h"
#include "core/Clock.h"
#include "core/Keys.h"
#include "rules/Random.h"
#include "platform/Pad.h"
#include "replay/ReplayWriter.h"
#include "session/GameSession.h"
#include "sound/SoundSink.h"

#include <cstdint>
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

class Game : private PadKeys {
public:
    // A game on the title screen's state (no captions yet), playing through `sound`, which
    // must outlive it; its first game draws its random numbers from `seed`.
    Game(SoundSink& sound, std::uint64_t seed);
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
    // and window size read for it. Draws nothing.
    void update(const FrameInput& input);
    // Draws the screen shown as the last update left it (no clear, no swap).
    void draw() const;
    // True while the screen shown changes little or not at all from frame to frame: the
    // title with no demo, GAME OVER once its captions have faded in, play while paused
    // (only the stars move). The desktop then draws at a low rate; play does not depend
    // on it, as motion follows the clock.
    bool still() const;

    // The title screen with its opening sound, as at start-up and on the page's "Play again".
    void openTitle(std::uint32_t highScore);
    // Full screen on or off through the platform (F11 switches).
    void requestFullScreen(bool on);
    // Stops every sound and lets go of the held arrows (the page takes over).
    void stop();

    // --- Replays. Every game, from the frame whose input starts it to game over or quit, is
    // tallied: its frames and play time, a checkpoint every kCheckpointEveryMs of play, and
    // its end. Live, the tally is written as a replay; played back, it is what the player
    // compares with the file.

    // The seed of the next game. The update draws no randomness of its own: the shell picks
    // a fresh seed outside it whenever a game has taken this one (seedTaken).
    std::uint64_t nextSeed;
    bool seedTaken = false;
    // A score server's token for the next game (empty: none); the game that starts takes it
    // into its replay, and it is not used twice.
    std::string nextToken;
    // The seed of the game under way or last played, and the token it took ("" for none).
    std::uint64_t gameSeed = 0;
    std::string gameToken;
    // True while a replay plays through this game: nothing is recorded or kept, and a "q"
    // in its frames ends only the game played back.
    bool playingBack = false;
    // True for a game a tool plays (a bot, the soak): recorded, but nothing kept on disk,
    // and "q" ends only the game under way.
    bool toolPlays = false;
    // The tally of the game under way (inGame), and what its last frame made.
    bool inGame = false;
    std::uint64_t gameFrames = 0;
    std::uint64_t gamePlayMs = 0;
    std::optional<replay::Checkpoint> frameCheckpoint;  // made by the last update, if any
    bool gameEndedThisFrame = false;                   // by game over or by quitting
    // The last finished recording's bytes (a live game's only).
    std::vector<std::uint8_t> lastReplay;

    // --- The title's demo (app/Demo.h): off unless the program turns it on (--no-demo
    // keeps it off). Any key, click, touch or pad press on the title restarts the idle
    // count; during the demo it ends the demo, brings back the title and does nothing else.
    bool demoOn = false;
    std::string shippedDemoPath;  // the game's own demo replay
    bool demoShowing() const { return demo != nullptr; }
    const Demo* currentDemo() const { return demo.get(); }

    GameSession session;
    ScreenList screens;
    ScreenState screen = ScreenState::Title;
    Clock clock;
    Random random;
    SoundSink& sound;
    PadState lastPad;  // the previous reading, which the next is compared with
    bool f11Held = false;      // one full-screen switch per press of F11
    // The time of the frame that applied F11's key-up, while it has not gone down again.
    std::optional<std::int64_t> f11ReleasedAt;

private:
    struct Input {
        enum class Kind { Key, Special, Pad, Touch, Hidden, Click } kind;
        unsigned char key;
        int special;
        KeyAction action;
        PadState pad;
    };

    // The frame for this moment: its time, window and the game's services.
    Frame frameFor(std::int64_t now, const FrameInput& input);
    void apply(const Input& input, const Frame& frame);
    void pressKey(unsigned char key, const Frame& frame);
    void pressSpecial(int key, KeyAction action);
    void windowHidden();
    void startGame(const Frame& frame);
    void endGame();
    void quit();
    // Notes an input the game applies, for the replay of the game under way.
    void note(replay::Input::Kind kind, std::uint16_t value, std::uint16_t height = 0);
    // After a frame of a game: its step and inputs to the recording, a checkpoint when due,
    // and the end when the game ended.
    void tallyFrame();
    void finishGame(bool newHighScore);
    // A press on the title: the idle count starts again; true when it ended the demo (the
    // press then does nothing else).
    bool titlePressed();
    void updateTitle(std::int64_t now);
    void endDemo(std::int64_t now);
    void stopSounds();

    // PadKeys: the pad types on the current screen, within the frame being applied.
    ScreenState padScreen() const override { return screen; }
    bool padAtStageReport() const override { return session.stageReportShown; }
    void padKey(unsigned char key) override { pressKey(key, applying); }
    void padSpecial(int key, KeyAction action) override { pressSpecial(key, action); }

    std::vector<Input> pending;  // recorded since the last update, in order
    Frame applying;              // the frame whose input is being applied
    std::int64_t lastNow = 0;    // the previous frame's time
    std::uint32_t frameStep = 0; // ms since the previous frame
    std::unique_ptr<replay::ReplayWriter> recording;  // the live game's, while inGame
    std::vector<replay::Input> frameInputs;            // applied this frame, for the recording
    std::int32_t recordedWidth = 0, recordedHeight = 0;  // the window the recording last gave
    std::uint64_t nextCheckpointMs = 0;
    bool quitDuringGame = false;
    bool endedWithHighScore = false;
    std::unique_ptr<Demo> demo;
    std::optional<std::int64_t> idleSince;  // on the title: the last press, or its first frame
    std::string lastDemoComplaint;          // said once until another is
};
