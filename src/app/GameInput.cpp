// Applying the input recorded since the last frame, at the frame's start: keys, special
// keys, pad readings and touches (through the pad and touch table, app/Gamepad.h), the window
// hidden, clicks; F11 held down switches full screen once.
#include "app/Game.h"

namespace {

// Longer than the toolkit takes to hand over both halves of a repeated key, shorter than
// anyone lifts F11 and presses it again.
constexpr std::int64_t kF11RepeatGapMs = 100;

}  // namespace

void Game::recordKey(unsigned char key) { pending.push_back({Input::Kind::Key, key, 0, KeyAction::Press, {}}); }

void Game::recordSpecial(int key, KeyAction action) {
    pending.push_back({Input::Kind::Special, 0, key, action, {}});
}

void Game::recordPad(const PadState& pad) { pending.push_back({Input::Kind::Pad, 0, 0, KeyAction::Press, pad}); }

void Game::recordTouch(TouchZone zone, KeyAction action) {
    pending.push_back({Input::Kind::Touch, 0, static_cast<int>(zone), action, {}});
}

void Game::recordWindowHidden() { pending.push_back({Input::Kind::Hidden, 0, 0, KeyAction::Press, {}}); }

void Game::recordClick() { pending.push_back({Input::Kind::Click, 0, 0, KeyAction::Press, {}}); }

void Game::applyPending(const Frame& frame) {
    // An input may end the program or the game (quit) or start a game: each sees the screen
    // the one before it left.
    for (std::size_t i = 0; i < pending.size() && !quitDuringFrame; ++i) apply(pending[i], frame);
    pending.clear();
    // An F11 key-up counts once F11 has stayed up a while: see pressSpecial.
    if (f11ReleasedAt && frame.now - *f11ReleasedAt >= kF11RepeatGapMs) {
        f11Held = false;
        f11ReleasedAt.reset();
    }
}

bool Game::titlePressed() {
    if (shown != ScreenState::Title) return false;
    if (!demoSchedule.pressed(current.now)) return false;
    screenList.showTitle(highScore);  // a fresh title
    return true;
}

void Game::apply(const Input& input, const Frame& frame) {
    switch (input.kind) {
        case Input::Kind::Key:
            pressKey(input.key, frame);
            break;
        case Input::Kind::Special:
            pressSpecial(input.special, input.action);
            break;
        case Input::Kind::Pad: {
            const PadState before = lastPad;
            lastPad = input.pad;  // a key may end the game: remember the reading first
            padToKeys(before, input.pad, *this);
            break;
        }
        case Input::Kind::Touch:
            touchToKeys(static_cast<TouchZone>(input.special), input.action, *this);
            break;
        case Input::Kind::Hidden:
            recorder.journal({replay::Input::Kind::Hidden, 0, 0});
            windowHidden();
            break;
        case Input::Kind::Click:
            titlePressed();
            break;
    }
}

void Game::pressKey(unsigned char key, const Frame& frame) {
    if (titlePressed()) return;
    recorder.journal({replay::Input::Kind::Key, key, 0});
    if (key == 'q') {
        quit();
        return;
    }
    switch (shown) {
        case ScreenState::Title:
            if (key == keys::Enter) startGame(frame);
            break;
        case ScreenState::Playing:
            play.keyPressed(key, frame);
            break;
        case ScreenState::GameOver:
            if (key == 'y' || key == 'Y') startGame(frame);
            if (key == 'n' || key == 'N') quit();
            break;
    }
}

void Game::pressSpecial(int key, KeyAction action) {
    // The toolkit repeats a held key, in the page as key-downs alone and on the desktop as a
    // key-up and a key-down sent together, which a loaded machine may still hand over in two
    // frames. So an F11 key-up counts only once F11 has stayed up for kF11RepeatGapMs and a
    // frame has come after it (update): a repeat's pair never reads as a new press, and a
    // held F11 switches once. The game's own keys repeat as they come.
    if (action == KeyAction::Press && titlePressed()) {
        if (key == keys::F11) f11Held = true;  // its repeats switch nothing either
        return;
    }
    if (key == keys::F11) {
        // Full screen is no part of play: never recorded, never played back.
        if (action == KeyAction::Press) {
            if (!f11Held && options.playedBy != PlayedBy::Replay) result.switchFullScreen = true;
            f11Held = true;
            f11ReleasedAt.reset();
        } else if (f11Held) {
            f11ReleasedAt = current.now;
        }
        return;
    }
    if (key >= 0 && key <= 0xffff)
        recorder.journal({action == KeyAction::Press ? replay::Input::Kind::SpecialDown : replay::Input::Kind::SpecialUp,
                          static_cast<std::uint16_t>(key), 0});
    play.setArrowKey(key, action);
}

// Only play itself pauses: the stage report waits for Enter anyway, and a pause set there
// would freeze the next stage.
void Game::windowHidden() {
    if (shown == ScreenState::Playing && !play.stageReportShown) play.paused = true;
}
