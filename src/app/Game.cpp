// The running game: input applied at a frame's start, the screens' flow, and the update.
#include "app/Game.h"

#include "platform/Platform.h"

namespace {

// More than a frame's worth of keys and pad readings, so that recording never allocates.
constexpr std::size_t kPendingRoom = 64;

}  // namespace

Game::Game(SoundSink& sound, unsigned seed) : random(seed), sound(sound) { pending.reserve(kPendingRoom); }

void Game::recordKey(unsigned char key) { pending.push_back({Input::Kind::Key, key, 0, KeyAction::Press, {}}); }

void Game::recordSpecial(int key, KeyAction action) {
    pending.push_back({Input::Kind::Special, 0, key, action, {}});
}

void Game::recordPad(const PadState& pad) { pending.push_back({Input::Kind::Pad, 0, 0, KeyAction::Press, pad}); }

void Game::recordTouch(TouchZone zone, KeyAction action) {
    pending.push_back({Input::Kind::Touch, 0, static_cast<int>(zone), action, {}});
}

void Game::recordWindowHidden() { pending.push_back({Input::Kind::Hidden, 0, 0, KeyAction::Press, {}}); }

Frame Game::frameFor(std::int64_t now, const FrameInput& input) {
    Frame frame;
    frame.now = now;
    frame.windowWidth = input.windowWidth;
    frame.windowHeight = input.windowHeight;
    frame.random = &random;
    frame.sound = &sound;
    return frame;
}

void Game::update(const FrameInput& input) {
    const Frame frame = frameFor(clock.read(input.toolkitMs), input);
    // An input may end the program (quit) or start a game: each sees the screen the one
    // before it left.
    for (std::size_t i = 0; i < pending.size(); ++i) apply(pending[i], frame);
    pending.clear();
    // An F11 key-up counts once a frame has followed it: see pressSpecial.
    if (f11Released) f11Held = f11Released = false;

    switch (screen) {
        case ScreenState::Title:
        case ScreenState::GameOver:
            screens.update(frame.now);
            break;
        case ScreenState::Playing:
            if (!session.update(frame)) endGame();
            break;
    }
}

void Game::draw() const {
    if (screen == ScreenState::Playing)
        session.draw();
    else
        screens.draw();
}

void Game::apply(const Input& input, const Frame& frame) {
    applying = frame;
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
            windowHidden();
            break;
    }
}

void Game::pressKey(unsigned char key, const Frame& frame) {
    if (key == 'q') {
        quit();
        return;
    }
    switch (screen) {
        case ScreenState::Title:
            if (key == keys::Enter) startGame(frame);
            break;
        case ScreenState::Playing:
            session.keyPressed(key, frame);
            break;
        case ScreenState::GameOver:
            if (key == 'y' || key == 'Y') startGame(frame);
            if (key == 'n' || key == 'N') quit();
            break;
    }
}

void Game::pressSpecial(int key, KeyAction action) {
    // The toolkit repeats a held key, in the page as key-downs alone and on the desktop as a
    // key-up and a key-down delivered together, before any frame. So an F11 key-up counts
    // only once a frame has come after it (update): a repeat's pair never reads as a new
    // press, and a held F11 switches once. The game's own keys repeat as they come.
    if (key == keys::F11) {
        if (action == KeyAction::Press) {
            if (!f11Held) requestFullScreen(!platform::isFullScreen());
            f11Held = true;
            f11Released = false;
        } else {
            f11Released = f11Held;
        }
    }
    session.setArrowKey(key, action);
}

// Only play itself pauses: the stage report waits for Enter anyway, and a pause set there
// would freeze the next stage.
void Game::windowHidden() {
    if (screen == ScreenState::Playing && !session.stageReportShown) session.paused = true;
}

void Game::startGame(const Frame& frame) {
    screen = ScreenState::Playing;
    session.newGame(frame);
}

void Game::endGame() {
    screen = ScreenState::GameOver;
    // The sound first: keeping the score waits for the disk.
    sound.play(SoundId::GameOver, Playback::Once);
    // A score that ran past the counter's range is never kept wrapped.
    const bool newHighScore = !session.scoreWrapped && platform::keepHighScore(session.score);
    screens.showGameOver(session.score, newHighScore);
}

void Game::quit() {
    screens.clear();
    stop();
    platform::quit();
}

void Game::openTitle(std::uint32_t highScore) {
    screens.showTitle(highScore);
    screen = ScreenState::Title;
    sound.play(SoundId::Opening, Playback::Once);
}

// The platform's own answer, asked each time: the player may have left full screen
// another way (the browser's Esc, the window manager), or the browser refused it.
void Game::requestFullScreen(bool on) {
    if (on != platform::isFullScreen()) platform::setFullScreen(on);
}

void Game::stop() {
    for (int i = 0; i < soundCount; ++i) sound.stop(static_cast<SoundId>(i));
    for (int key : {keys::Left, keys::Up, keys::Right, keys::Down}) session.setArrowKey(key, KeyAction::Release);
}
