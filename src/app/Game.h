// The running game: one object that holds the session, the sound it plays through, the
// screens and which one shows, the clock and the random source. The shell's callbacks
// only record input here; each frame applies what was recorded, then updates, then draws.
#pragma once

#include "app/Gamepad.h"
#include "app/ScreenList.h"
#include "app/ScreenState.h"
#include "core/Clock.h"
#include "core/Keys.h"
#include "core/Random.h"
#include "platform/Pad.h"
#include "session/GameSession.h"
#include "sound/SoundSink.h"

#include <cstdint>
#include <vector>

// What the shell reads once at a frame's start.
struct FrameInput {
    std::uint32_t toolkitMs = 0;  // the toolkit's elapsed-time count
    std::int32_t windowWidth = 800;
    std::int32_t windowHeight = 600;
};

class Game : private PadKeys {
public:
    // A game on the title screen's state (no captions yet), playing through `sound`, which
    // must outlive it, with its random source seeded by `seed`.
    Game(SoundSink& sound, unsigned seed);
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

    // Applies the recorded input, then advances the screen shown by one frame at the time
    // and window size read for it. Draws nothing.
    void update(const FrameInput& input);
    // Draws the screen shown as the last update left it (no clear, no swap).
    void draw() const;

    // The title screen with its opening sound, as at start-up and on the page's "Play again".
    void openTitle(std::uint32_t highScore);
    // Full screen on or off through the platform (F11 switches).
    void requestFullScreen(bool on);
    // Stops every sound and lets go of the held arrows (the page takes over).
    void stop();

    GameSession session;
    ScreenList screens;
    ScreenState screen = ScreenState::Title;
    Clock clock;
    Random random;
    SoundSink& sound;
    PadState lastPad;  // the previous reading, which the next is compared with
    bool f11Held = false;      // one full-screen switch per press of F11
    bool f11Released = false;  // F11 came up since the last frame

private:
    struct Input {
        enum class Kind { Key, Special, Pad, Touch, Hidden } kind;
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

    // PadKeys: the pad types on the current screen, within the frame being applied.
    ScreenState padScreen() const override { return screen; }
    bool padAtStageReport() const override { return session.stageReportShown; }
    void padKey(unsigned char key) override { pressKey(key, applying); }
    void padSpecial(int key, KeyAction action) override { pressSpecial(key, action); }

    std::vector<Input> pending;  // recorded since the last update, in order
    Frame applying;              // the frame whose input is being applied
};
