// The running game: a frame (input applied, then the screen shown advanced) and the flow
// between the screens. Applying input is GameInput.cpp; the journal of a game, Recorder.
#include "app/Game.h"

#include "app/Demo.h"

#include <limits>

namespace {

// More than a frame's worth of keys and pad readings, so that recording never allocates.
constexpr std::size_t kPendingRoom = 64;

}  // namespace

Game::Game(SoundSink& sound, GameOptions options)
    : options(std::move(options)), random(this->options.seed), soundSink(sound), seedOfNext(this->options.seed) {
    pending.reserve(kPendingRoom);
}

Game::~Game() = default;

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
    const Frame frame = frameFor(clock.read(input.toolkitMs), input);
    const std::int64_t step = frame.now - lastNow;
    frameStep = static_cast<std::uint32_t>(
        std::min<std::int64_t>(std::max<std::int64_t>(step, 0), std::numeric_limits<std::uint32_t>::max()));
    lastNow = frame.now;
    gameEndedThisFrame = false;
    quitDuringFrame = false;
    keyEpochDue();
    applyPending(frame);
    if (quitDuringFrame) {
        // "q" ends the game before this frame's update, as it ends the program live.
        if (options.playedBy != PlayedBy::Player) shown = ScreenState::Title;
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
    if (recorder.inGame()) tallyFrame();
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
            return !demoSchedule.showing();
        case ScreenState::GameOver:
            for (const auto& label : screenList.labels)
                if (label->fading) return false;
            return true;
        case ScreenState::Playing:
            return play.paused && !play.stageReportShown;
    }
    return false;
}

void Game::tallyFrame() {
    // The window the update read.
    recorder.journal({replay::Input::Kind::Resize, static_cast<std::uint16_t>(play.frame.windowWidth),
                      static_cast<std::uint16_t>(play.frame.windowHeight)});
    const bool checkpointDue = recorder.endFrame(frameStep);
    if (gameEndedThisFrame) {
        finishGame();
        return;
    }
    if (checkpointDue) {
        result.checkpoint = replay::Checkpoint{recorder.frames(), play.score, play.stateHash(random)};
        recorder.checkpoint(*result.checkpoint);
    }
}

// The game's end: the recording sealed, for the shell to keep.
void Game::finishGame() {
    if (!result.finished) result.finished = FinishedGame{};  // quit: no game over, no new high score
    result.finished->score = play.score;
    recorder.finish(play.score, play.level);
}

void Game::updateTitle(std::int64_t now) {
    if (!demoSchedule.showing()) screenList.update(now);
    switch (demoSchedule.update(now, options.demoOn && options.playedBy == PlayedBy::Player)) {
        case DemoSchedule::Step::Started:
            // The demo is silent: whatever the title still plays stops with it.
            stopSounds();
            break;
        case DemoSchedule::Step::Ended:
            screenList.showTitle(highScore);  // a fresh title
            break;
        case DemoSchedule::Step::Title:
        case DemoSchedule::Step::Showing:
            break;
    }
}

void Game::startGame(const Frame& frame) {
    demoSchedule.reset();
    random = Random(seedOfNext);
    seedOfGame = seedOfNext;
    result.seedTaken = true;
    // The replay starts from a program just opened: the arrows held now go first, then the
    // Enter that starts a game there (a "y" at game over does the same).
    tokenOfGame = std::move(tokenOfNext);
    tokenOfNext.clear();
    recorder.start(options.playedBy != PlayedBy::Replay, options.rulesVersion, seedOfGame, tokenOfGame);
    keysOfGame = std::move(keysOfNext);
    keysOfNext.clear();
    localFrom.reset();
    // Epoch 0's key, before the new game draws anything: the seed then only derives local keys.
    if (rulesRekey(options.rulesVersion)) keyEpoch(0);
    for (int key : {keys::Left, keys::Up, keys::Right, keys::Down})
        if (play.arrowKeys & GameSession::arrowKeyBit(key))
            recorder.journal({replay::Input::Kind::SpecialDown, static_cast<std::uint16_t>(key), 0});
    recorder.journal({replay::Input::Kind::Key, keys::Enter, 0});
    shown = ScreenState::Playing;
    play.newGame(frame);
}

void Game::keyEpochDue() {
    if (!recorder.inGame() || !rulesRekey(options.rulesVersion)) return;
    // The play time once this frame's step has counted, as the journal will count it; an
    // epoch a long frame skips is not keyed.
    const std::uint64_t epoch = (recorder.playMs() + frameStep) / kEpochMs;
    if (epoch > epochKeyed) keyEpoch(static_cast<std::uint32_t>(epoch));
}

void Game::keyEpoch(std::uint32_t epoch) {
    const auto given = keysOfGame.find(epoch);
    if (!localFrom && given == keysOfGame.end()) localFrom = epoch;
    const EpochKey key = localFrom ? localEpochKey(seedOfGame, epoch) : given->second;
    keysOfGame.erase(keysOfGame.begin(), keysOfGame.upper_bound(epoch));
    random.rekey(key);
    epochKeyed = epoch;
    recorder.journalKey(epoch, key);
}

void Game::giveKey(std::uint32_t epoch, const EpochKey& key) {
    if (recorder.inGame()) {
        // A key for an epoch already played comes too late to be used.
        if (!rulesRekey(options.rulesVersion) || epoch > epochKeyed) keysOfGame[epoch] = key;
    } else {
        keysOfNext[epoch] = key;
    }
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
    if (recorder.inGame()) gameEndedThisFrame = true;
    if (options.playedBy != PlayedBy::Player) {
        // Only the game ends: the rest of this frame's input and its update are skipped, as
        // when the program ended there.
        if (recorder.inGame()) {
            quitDuringFrame = true;
            tallyFrame();
        }
        return;
    }
    // The program ends once the shell has kept the game: nothing more of the frame is played.
    if (recorder.inGame()) tallyFrame();
    quitDuringFrame = true;
    screenList.clear();
    stop();
    result.quit = true;
}

void Game::openTitle(std::uint32_t best) {
    highScore = best;
    demoSchedule.reset();
    screenList.showTitle(highScore);
    shown = ScreenState::Title;
    soundSink.play(SoundId::Opening, Playback::Once);
}

void Game::nextGame(std::uint64_t seed, std::string token) {
    seedOfNext = seed;
    tokenOfNext = std::move(token);
    keysOfNext.clear();
}

void Game::offerDemo(std::optional<replay::Replay> replay) { demoSchedule.offer(std::move(replay)); }

void Game::showTableVerdict(const char* text) { screenList.showTableVerdict(text); }

void Game::stopSounds() {
    for (int i = 0; i < soundCount; ++i) soundSink.stop(static_cast<SoundId>(i));
}

void Game::stop() {
    stopSounds();
    for (int key : {keys::Left, keys::Up, keys::Right, keys::Down}) play.setArrowKey(key, KeyAction::Release);
}
