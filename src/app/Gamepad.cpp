// The gamepad's one mapping table: buttons and stick to the game's own keys.
#include "app/Gamepad.h"

namespace {

constexpr unsigned char kNone = 0;

// What a button press types on each screen (kNone: nothing).
struct ButtonKeys {
    PadButton button;
    unsigned char title, playing, stageReport, gameOver;
};

// Two buttons newly down in one reading are typed in table order, and each looks up the screen
// anew, so the second types what suits the screen it finds then.
constexpr ButtonKeys kButtons[] = {
    {PadSouth, keys::Enter, keys::Space, keys::Enter, 'y'},
    {PadEast, kNone, kNone, kNone, 'n'},
    {PadStart, keys::Enter, 'p', keys::Enter, keys::Enter},
};

// A steering direction: held while its d-pad button is or the stick leans past the dead zone.
struct Steer {
    PadButton button;
    float lean;  // the stick's sign for this direction
    int key;
};

constexpr Steer kSteering[] = {
    {PadLeft, -1.0f, keys::Left},
    {PadRight, 1.0f, keys::Right},
};

// The stage report has no ScreenState of its own: it comes up within Playing, so only
// padAtStageReport() tells it from play.
unsigned char keyFor(const ButtonKeys& b, const PadKeys& keys) {
    switch (keys.padScreen()) {
        case ScreenState::Title:
            return b.title;
        case ScreenState::Playing:
            return keys.padAtStageReport() ? b.stageReport : b.playing;
        case ScreenState::GameOver:
            return b.gameOver;
    }
    return kNone;
}

// Multiplying by lean turns the stick towards this direction: at stickX -0.6 left gets 0.6 and is
// held, right gets -0.6 and is not. A lean of exactly 0.5 still rests.
bool steering(const Steer& s, const PadState& pad) {
    return (pad.buttons & s.button) != 0 || pad.stickX * s.lean > kStickDeadZone;
}

}  // namespace

void padToKeys(const PadState& before, const PadState& pad, PadKeys& keys) {
    for (const Steer& s : kSteering) {
        // D-pad and stick count as one hold: passing from one to the other between two readings
        // sends neither a release nor a second press.
        const bool was = steering(s, before), is = steering(s, pad);
        if (is && !was) keys.padSpecial(s.key, KeyAction::Press);
        if (was && !is) keys.padSpecial(s.key, KeyAction::Release);
    }
    for (const ButtonKeys& b : kButtons) {
        // Only the change from up to down types, so a button kept down does not type again when
        // the screen changes under it.
        const bool pressed = (pad.buttons & b.button) && !(before.buttons & b.button);
        const unsigned char key = pressed ? keyFor(b, keys) : kNone;
        if (key != kNone) keys.padKey(key);
    }
}

void touchToKeys(TouchZone zone, KeyAction action, PadKeys& keys) {
    const bool playing = keys.padScreen() == ScreenState::Playing && !keys.padAtStageReport();
    if (!playing) {
        // The zones make no difference here. The second finger is left out so that putting two
        // fingers down types one key.
        if (action == KeyAction::Press && zone != TouchZone::SecondFinger)
            keys.padKey(keys.padScreen() == ScreenState::GameOver ? 'y' : keys::Enter);
        return;
    }
    switch (zone) {
        case TouchZone::Left: keys.padSpecial(keys::Left, action); break;
        case TouchZone::Right: keys.padSpecial(keys::Right, action); break;
        case TouchZone::Middle:
            if (action == KeyAction::Press) keys.padKey(keys::Space);
            break;
        case TouchZone::SecondFinger:
            if (action == KeyAction::Press) keys.padKey('p');
            break;
    }
}
