// The running game: input applied at a frame's start, the screens' flow, and the update.
#include "app/Game.h"

#include "app/Demo.h"
#include "rules/RulesVersion.h"

#include <limits>

namespace {

// More than a frame's worth of keys and pad readings, so that recording never allocates.
constexpr std::size_t kPendingRoom = 64;

// Longer than the toolkit takes to hand over both halves of a repeated key, shorter than
// anyone lifts F11 and presses it again.
constexpr std::int64_t kF11RepeatGapMs = 100;

}  // namespace

Game::Game(SoundSink& sound, GameOptions options)
    : options(std::move(options)), random(this->options.seed), soundSink(sound), seedOfNext(this->options.seed) {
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
    frame.sound = &soundSink;
    return frame;
}

FrameResult Game::update(const FrameInput& input) {
    result = FrameResult{};
    const ShownScreen before = screenShown();
    const Frame frame = frameFor(clock.read(input.toolkitMs), input);
    const std::int64_t step = frame.now - lastNow;
    frameStep = static_cast<std::uint32_t>(
        std::min<std::int64_t>(std::max<std::int64_t>(step, 0), std::numeric_limits<std::uint32_t>::max()));
    lastNow = frame.now;
    frameInputs.clear();
    gameEndedThisFrame = false;
    quitDuringFrame = false;
    // An input may end the program or the game (quit) or start a game: each sees the screen
    // the one before it left.
    for (std::size_t i = 0; i < pending.size() && !quitDuringFrame; ++i) apply(pending[i], frame);
    pending.clear();
    // An F11 key-up counts once F11 has stayed up a while: see pressSpecial.
    if (f11ReleasedAt && frame.now - *f11ReleasedAt >= kF11RepeatGapMs) {
        f11Held = false;
        f11ReleasedAt.reset();
    }
    if (quitDuringFrame) {
        // "q" ends the game before this frame's update, as it ends the program live.
        if (options.playedBy != PlayedBy::Player) shown = ScreenState::Title;
        result.screenChanged = screenShown() != before;
        return result;
    }

    switch (shown) {
        case ScreenState::Title:
            updateTitle(frame.now);
            break;
        case ScreenState::GameOver:
            screenList.update(frame.now);
            break;
        case ScreenState::Playing:
            if (!play.update(frame)) endGame();
            break;
    }
    if (playing) tallyFrame();
    result.screenChanged = screenShown() != before;
    return result;
}

ShownScreen Game::screenShown() const {
    switch (shown) {
        case ScreenState::Title:
            return ShownScreen::Title;
        case ScreenState::Playing:
            return play.stageReportShown ? ShownScreen::StageReport : ShownScreen::Playing;
        case ScreenState::GameOver:
            return ShownScreen::GameOver;
    }
    return ShownScreen::Title;
}

bool Game::still() const {
    switch (shown) {
        case ScreenState::Title:
            return !demo;
        case ScreenState::GameOver:
            for (const auto& label : screenList.labels)
                if (label->fading) return false;
            return true;
        case ScreenState::Playing:
            return play.paused && !play.stageReportShown;
    }
    return false;
}

void Game::note(replay::Input::Kind kind, std::uint16_t value, std::uint16_t height) {
    if (playing) frameInputs.push_back({kind, value, height});
}

void Game::tallyFrame() {
    frames += 1;
    playMs += frameStep;
    if (recording) {
        const auto width = static_cast<std::int32_t>(play.frame.windowWidth);
        const auto height = static_cast<std::int32_t>(play.frame.windowHeight);
        if (frames == 1 || width != recordedWidth || height != recordedHeight) {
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
            replayBytes.clear();
        }
    }
    if (gameEndedThisFrame) {
        finishGame();
        return;
    }
    if (playMs >= nextCheckpointMs) {
        result.checkpoint = replay::Checkpoint{frames, play.score, play.stateHash(random)};
        if (recording) recording->checkpoint(result.checkpoint->score, result.checkpoint->stateHash);
        nextCheckpointMs = (playMs / replay::kCheckpointEveryMs + 1) * replay::kCheckpointEveryMs;
    }
}

// The game's end: the recording sealed, for the shell to keep.
void Game::finishGame() {
    playing = false;
    if (!result.finished) result.finished = FinishedGame{};  // quit: no game over, no new high score
    result.finished->score = play.score;
    if (!recording) return;
    replayBytes = recording->finish(play.score, play.level);
    recording.reset();
}

void Game::updateTitle(std::int64_t now) {
    if (demo) {
        if (!demo->advance(now)) endDemo(now);
        return;
    }
    screenList.update(now);
    if (!options.demoOn || options.playedBy != PlayedBy::Player) return;
    if (!idleSince) idleSince = now;
    if (now - *idleSince < kDemoIdleMs) return;
    idleSince = now;  // with no demo to play, the title waits as long again
    if (!demoReplay) return;
    // The demo is silent: whatever the title still plays stops with it.
    stopSounds();
    demo = std::make_unique<Demo>(*demoReplay, now);
    demo->advance(now);
}

// A fresh title, its idle count from now.
void Game::endDemo(std::int64_t now) {
    demo.reset();
    screenList.showTitle(highScore);
    idleSince = now;
}

bool Game::titlePressed() {
    if (shown != ScreenState::Title) return false;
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
            f11ReleasedAt = applying.now;
        }
        return;
    }
    if (key >= 0 && key <= 0xffff)
        note(action == KeyAction::Press ? replay::Input::Kind::SpecialDown : replay::Input::Kind::SpecialUp,
             static_cast<std::uint16_t>(key));
    play.setArrowKey(key, action);
}

// Only play itself pauses: the stage report waits for Enter anyway, and a pause set there
// would freeze the next stage.
void Game::windowHidden() {
    if (shown == ScreenState::Playing && !play.stageReportShown) play.paused = true;
}

void Game::startGame(const Frame& frame) {
    idleSince.reset();
    random = Random(seedOfNext);
    seedOfGame = seedOfNext;
    result.seedTaken = true;
    playing = true;
    frames = 0;
    playMs = 0;
    nextCheckpointMs = replay::kCheckpointEveryMs;
    // The replay starts from a program just opened: the arrows held now go first, then the
    // Enter that starts a game there (a "y" at game over does the same).
    frameInputs.clear();
    for (int key : {keys::Left, keys::Up, keys::Right, keys::Down})
        if (play.arrowKeys & GameSession::arrowKeyBit(key))
            note(replay::Input::Kind::SpecialDown, static_cast<std::uint16_t>(key));
    note(replay::Input::Kind::Key, keys::Enter);
    tokenOfGame = std::move(tokenOfNext);
    tokenOfNext.clear();
    if (options.playedBy != PlayedBy::Replay)
        recording = std::make_unique<replay::ReplayWriter>(kRulesVersion, ZV_VERSION, seedOfGame, tokenOfGame);
    shown = ScreenState::Playing;
    play.newGame(frame);
}

void Game::endGame() {
    shown = ScreenState::GameOver;
    soundSink.play(SoundId::GameOver, Playback::Once);
    // A score that ran past the counter's range is never kept wrapped; an equal score, or 0,
    // is no new high score.
    const bool newHighScore =
        options.playedBy == PlayedBy::Player && !play.scoreWrapped && play.score > highScore;
    if (newHighScore) highScore = play.score;
    screenList.showGameOver(play.score, newHighScore);
    gameEndedThisFrame = true;
    result.finished = FinishedGame{true, newHighScore, play.score};
}

void Game::quit() {
    if (playing) gameEndedThisFrame = true;
    if (options.playedBy != PlayedBy::Player) {
        // Only the game ends: the rest of this frame's input and its update are skipped, as
        // when the program ended there.
        if (playing) {
            quitDuringFrame = true;
            tallyFrame();
        }
        return;
    }
    // The program ends once the shell has kept the game: nothing more of the frame is played.
    if (playing) tallyFrame();
    quitDuringFrame = true;
    screenList.clear();
    stop();
    result.quit = true;
}

void Game::openTitle(std::uint32_t best) {
    highScore = best;
    demo.reset();
    idleSince.reset();
    screenList.showTitle(highScore);
    shown = ScreenState::Title;
    soundSink.play(SoundId::Opening, Playback::Once);
}

void Game::nextGame(std::uint64_t seed, std::string token) {
    seedOfNext = seed;
    tokenOfNext = std::move(token);
}

void Game::offerDemo(std::optional<replay::Replay> replay) { demoReplay = std::move(replay); }

void Game::showTableVerdict(const char* text) { screenList.showTableVerdict(text); }

void Game::stopSounds() {
    for (int i = 0; i < soundCount; ++i) soundSink.stop(static_cast<SoundId>(i));
}

void Game::stop() {
    stopSounds();
    for (int key : {keys::Left, keys::Up, keys::Right, keys::Down}) play.setArrowKey(key, KeyAction::Release);
}
