// The running game: input applied at a frame's start, the screens' flow, and the update.
#include "app/Game.h"

#include "app/Demo.h"
#include "platform/Platform.h"
#include "rules/RulesVersion.h"

#include <cstdio>
#include <limits>

namespace {

// More than a frame's worth of keys and pad readings, so that recording never allocates.
constexpr std::size_t kPendingRoom = 64;

// Longer than the toolkit takes to hand over both halves of a repeated key, shorter than
// anyone lifts F11 and presses it again.
constexpr std::int64_t kF11RepeatGapMs = 100;

}  // namespace

Game::Game(SoundSink& sound, std::uint64_t seed)
    : nextSeed(seed), shippedDemoPath(kShippedDemoPath), random(seed), sound(sound) {
    pending.reserve(kPendingRoom);
    frameInputs.reserve(kPendingRoom);
}

Game::~Game() = default;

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
    const std::int64_t step = frame.now - lastNow;
    frameStep = static_cast<std::uint32_t>(
        std::min<std::int64_t>(std::max<std::int64_t>(step, 0), std::numeric_limits<std::uint32_t>::max()));
    lastNow = frame.now;
    frameInputs.clear();
    frameCheckpoint.reset();
    gameEndedThisFrame = false;
    // An input may end the program (quit) or start a game: each sees the screen the one
    // before it left.
    for (std::size_t i = 0; i < pending.size() && !quitDuringGame; ++i) apply(pending[i], frame);
    pending.clear();
    // An F11 key-up counts once F11 has stayed up a while: see pressSpecial.
    if (f11ReleasedAt && frame.now - *f11ReleasedAt >= kF11RepeatGapMs) {
        f11Held = false;
        f11ReleasedAt.reset();
    }
    if (quitDuringGame) {
        // The game's "q" ends it before this frame's update, as it ends the program live.
        quitDuringGame = false;
        tallyFrame();
        screen = ScreenState::Title;
        return;
    }

    switch (screen) {
        case ScreenState::Title:
            updateTitle(frame.now);
            break;
        case ScreenState::GameOver:
            screens.update(frame.now);
            break;
        case ScreenState::Playing:
            if (!session.update(frame)) endGame();
            break;
    }
    if (inGame) tallyFrame();
}

bool Game::still() const {
    switch (screen) {
        case ScreenState::Title:
            return !demo;
        case ScreenState::GameOver:
            for (const auto& label : screens.labels)
                if (label->fading) return false;
            return true;
        case ScreenState::Playing:
            return session.paused && !session.stageReportShown;
    }
    return false;
}

void Game::note(replay::Input::Kind kind, std::uint16_t value, std::uint16_t height) {
    if (inGame) frameInputs.push_back({kind, value, height});
}

void Game::tallyFrame() {
    gameFrames += 1;
    gamePlayMs += frameStep;
    if (recording) {
        const auto width = static_cast<std::int32_t>(session.frame.windowWidth);
        const auto height = static_cast<std::int32_t>(session.frame.windowHeight);
        if (gameFrames == 1 || width != recordedWidth || height != recordedHeight) {
            // The window the update read: first in the frame's inputs, so a player sizes the
            // window before anything else is applied.
            recordedWidth = width;
            recordedHeight = height;
            frameInputs.insert(frameInputs.begin(), {replay::Input::Kind::Resize, static_cast<std::uint16_t>(width),
                                                     static_cast<std::uint16_t>(height)});
        }
        if (recording->takes(frameStep, frameInputs)) {
            recording->frame(frameStep, frameInputs);
        } else {
            recording.reset();  // past the longest game a replay holds: this one keeps none
            lastReplay.clear();
        }
    }
    if (gameEndedThisFrame) {
        finishGame(endedWithHighScore);
        return;
    }
    if (gamePlayMs >= nextCheckpointMs) {
        frameCheckpoint = replay::Checkpoint{gameFrames, session.score, session.stateHash(random)};
        if (recording) recording->checkpoint(frameCheckpoint->score, frameCheckpoint->stateHash);
        nextCheckpointMs = (gamePlayMs / replay::kCheckpointEveryMs + 1) * replay::kCheckpointEveryMs;
    }
}

// The game's end: the recording sealed and handed to the platform to keep.
void Game::finishGame(bool newHighScore) {
    inGame = false;
    if (!recording) return;
    lastReplay = recording->finish(session.score, session.level);
    recording.reset();
    if (!toolPlays) platform::keepReplay(lastReplay, newHighScore);
}

void Game::updateTitle(std::int64_t now) {
    if (demo) {
        if (!demo->advance(now)) endDemo(now);
        return;
    }
    screens.update(now);
    if (!demoOn || playingBack || toolPlays) return;
    if (!idleSince) idleSince = now;
    if (now - *idleSince < kDemoIdleMs) return;
    DemoChoice choice = chooseDemo(platform::keptReplay(true), shippedDemoPath);
    if (!choice.complaint.empty() && choice.complaint != lastDemoComplaint)
        std::fprintf(stderr, "zolga-virade: %s\n", choice.complaint.c_str());
    lastDemoComplaint = choice.complaint;
    idleSince = now;  // with no demo to play, the title waits as long again before trying
    if (!choice.ok) return;
    // The demo is silent: whatever the title still plays stops with it.
    stopSounds();
    demo = std::make_unique<Demo>(std::move(choice.replay), now);
    demo->advance(now);
}

// A fresh title, its idle count from now.
void Game::endDemo(std::int64_t now) {
    demo.reset();
    screens.showTitle(platform::keptHighScore());
    idleSince = now;
}

bool Game::titlePressed() {
    if (screen != ScreenState::Title) return false;
    idleSince = applying.now;
    if (!demo) return false;
    endDemo(applying.now);
    return true;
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
            note(replay::Input::Kind::Hidden, 0);
            windowHidden();
            break;
        case Input::Kind::Click:
            titlePressed();
            break;
    }
}

void Game::pressKey(unsigned char key, const Frame& frame) {
    if (titlePressed()) return;
    note(replay::Input::Kind::Key, key);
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
            if (!f11Held && !playingBack) requestFullScreen(!platform::isFullScreen());
            f11Held = true;
            f11ReleasedAt.reset();
        } else if (f11Held) {
            f11ReleasedAt = applying.now;
        }
        return;
    }
    if (key >= 0 && key <= 0xffff)
        note(action == KeyAction::Press ? replay::Input::Kind::SpecialDown : replay::Input::Kind::SpecialUp,
             static_cast<std::uint16_t>(key));
    session.setArrowKey(key, action);
}

// Only play itself pauses: the stage report waits for Enter anyway, and a pause set there
// would freeze the next stage.
void Game::windowHidden() {
    if (screen == ScreenState::Playing && !session.stageReportShown) session.paused = true;
}

void Game::startGame(const Frame& frame) {
    idleSince.reset();
    random = Random(nextSeed);
    gameSeed = nextSeed;
    seedTaken = true;
    inGame = true;
    gameFrames = 0;
    gamePlayMs = 0;
    nextCheckpointMs = replay::kCheckpointEveryMs;
    // The replay starts from a program just opened: the arrows held now go first, then the
    // Enter that starts a game there (a "y" at game over does the same).
    frameInputs.clear();
    for (int key : {keys::Left, keys::Up, keys::Right, keys::Down})
        if (session.arrowKeys & GameSession::arrowKeyBit(key))
            note(replay::Input::Kind::SpecialDown, static_cast<std::uint16_t>(key));
    note(replay::Input::Kind::Key, keys::Enter);
    gameToken = std::move(nextToken);
    nextToken.clear();
    if (!playingBack)
        recording = std::make_unique<replay::ReplayWriter>(kRulesVersion, ZV_VERSION, gameSeed, gameToken);
    screen = ScreenState::Playing;
    session.newGame(frame);
}

void Game::endGame() {
    screen = ScreenState::GameOver;
    // The sound first: keeping the score waits for the disk.
    sound.play(SoundId::GameOver, Playback::Once);
    // A score that ran past the counter's range is never kept wrapped.
    const bool newHighScore = !playingBack && !toolPlays && !session.scoreWrapped && platform::keepHighScore(session.score);
    screens.showGameOver(session.score, newHighScore);
    gameEndedThisFrame = true;
    endedWithHighScore = newHighScore;
}

void Game::quit() {
    if (inGame) {
        gameEndedThisFrame = true;
        endedWithHighScore = false;
    }
    if (playingBack || toolPlays) {
        // Only the game ends: the rest of this frame's input and its update are skipped, as
        // when the program ended there.
        quitDuringGame = inGame;
        return;
    }
    if (inGame) tallyFrame();
    screens.clear();
    stop();
    platform::quit();
}

void Game::openTitle(std::uint32_t highScore) {
    demo.reset();
    idleSince.reset();
    screens.showTitle(highScore);
    screen = ScreenState::Title;
    sound.play(SoundId::Opening, Playback::Once);
}

// The platform's own answer, asked each time: the player may have left full screen
// another way (the browser's Esc, the window manager), or the browser refused it.
void Game::requestFullScreen(bool on) {
    if (on != platform::isFullScreen()) platform::setFullScreen(on);
}

void Game::stopSounds() {
    for (int i = 0; i < soundCount; ++i) sound.stop(static_cast<SoundId>(i));
}

void Game::stop() {
    stopSounds();
    for (int key : {keys::Left, keys::Up, keys::Right, keys::Down}) session.setArrowKey(key, KeyAction::Release);
}
