// Shared set-up for the program's tests: a game on the title screen on the fake GL (clock
// at 1000 ms, 800 x 600 window) and the sounds on the null device, driven through the
// shell's callbacks. Keys and pad readings are recorded and applied by the next frame, as
// in the game: the helpers type one and run that frame.
#pragma once

#include "FakeGL.h"
#include "GameSetUp.h"
#include "TestSounds.h"

#include "app/Game.h"
#include "app/Shell.h"

#include <gtest/gtest.h>

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::reset();
        fakegl::setTime(1000);
        attachGame(game);
        screenList.showTitle();
    }

    // One frame as the shell runs it, ms after the last.
    void frame(int ms = 16) {
        fakegl::advance(ms);
        onDisplay();
    }
    // A key typed, then the frame that applies it.
    void key(unsigned char k) {
        onKeyboard(k, 0, 0);
        frame();
    }
    // A special key going down or coming up, then the frame that applies it.
    void special(int k, KeyAction action) {
        if (action == KeyAction::Press)
            onSpecialDown(k, 0, 0);
        else
            onSpecialUp(k, 0, 0);
        frame();
    }
    // One reading of the pad, then the frame that applies it.
    void pad(const PadState& reading) {
        onPad(reading);
        frame();
    }

    Game game{testSounds(), GameOptions{1}};
    GameSession& session = GameSetUp::session(game);
    ScreenState& screenState = GameSetUp::screen(game);
    ScreenList& screenList = GameSetUp::screens(game);
};
