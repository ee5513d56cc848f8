// The gamepad's one mapping table: buttons and stick to the game's own keys.
#include "app/Gamepad.h"

#include "session/GameSession.h"
#include "app/ScreenState.h"
#include "app/Shell.h"

#include <GL/glut.h>

namespace {

constexpr unsigned char kEnter = 13;
constexpr unsigned char kNone = 0;

// What a button press types on each screen (kNone: nothing).
struct ButtonKeys {
    PadButton button;
    unsigned char title, playing, stageReport, gameOver;
};

constexpr ButtonKeys kButtons[] = {
    {PadSouth, kEnter, ' ', kEnter, 'y'},
    {PadEast, kNone, kNone, kNone, 'n'},
    {PadStart, kEnter, 'p', kEnter, kEnter},
};

// A steering direction: held while its d-pad button is or the stick leans past the dead zone.
struct Steer {
    PadButton button;
    float lean;  // the stick's sign for this direction
    int key;
};

constexpr Steer kSteering[] = {
    {PadLeft, -1.0f, GLUT_KEY_LEFT},
    {PadRight, 1.0f, GLUT_KEY_RIGHT},
};

PadState last;

unsigned char keyFor(const ButtonKeys& b) {
    switch (screenState) {
        case ScreenState::Title:
            return b.title;
        case ScreenState::Playing:
            return session.stageReportShown ? b.stageReport : b.playing;
        case ScreenState::GameOver:
            return b.gameOver;
    }
    return kNone;
}

bool steering(const Steer& s, const PadState& pad) {
    return (pad.buttons & s.button) != 0 || pad.stickX * s.lean > kStickDeadZone;
}

}  // namespace

void onPad(const PadState& pad) {
    const PadState before = last;
    last = pad;  // a key may end the game: remember the reading first
    for (const Steer& s : kSteering) {
        const bool was = steering(s, before), is = steering(s, pad);
        if (is && !was) onSpecialDown(s.key, 0, 0);
        if (was && !is) onSpecialUp(s.key, 0, 0);
    }
    for (const ButtonKeys& b : kButtons) {
        const bool pressed = (pad.buttons & b.button) && !(before.buttons & b.button);
        const unsigned char key = pressed ? keyFor(b) : kNone;
        if (key != kNone) onKeyboard(key, 0, 0);
    }
}

void forgetPad() { last = PadState{}; }
