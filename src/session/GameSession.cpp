// The session's state: construction, a new game and teardown.
#include "session/GameSession.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "session/Star.h"
#include "sound/SoundSink.h"
#include "text/TextLabel.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kBottomY = 50;
constexpr std::int32_t kTopMargin = 50;  // topY = window height - 50
// The shortest field a game is laid out for: topY - 144 >= bottomY, so the bottom row's
// box (its centre 128 below topY, half a box lower) still stands above the player's line.
// Shorter windows get this height (the field then reaches above the window).
constexpr std::int32_t kMinFieldHeight = 244;
constexpr int kReserveShips = 3;
constexpr int kStarCount = 150;
constexpr std::uint32_t kFirstBonusMark = 15000;

template <class T>
void clearAndRelease(OwnedList<T>& list) {
    clearOwned(list);
    OwnedList<T>().swap(list);
}

}  // namespace

GameSession::GameSession() : scoreLabel(std::make_unique<TextLabel>()), levelLabel(std::make_unique<TextLabel>()) {
    frame.arena = this;
}

GameSession::~GameSession() {
    playerShip.reset();
    scoreLabel.reset();
    levelLabel.reset();
    clearAndRelease(aliens);
    clearAndRelease(missiles);
    clearAndRelease(reserveShips);
    std::vector<Star>().swap(stars);
    clearAndRelease(reportLabels);
}

void GameSession::enter(const Frame& in) {
    frame.now = in.now;
    frame.stepMs = in.stepMs;
    frame.windowWidth = in.windowWidth;
    frame.windowHeight = in.windowHeight;
    frame.random = in.random;
    frame.sound = in.sound;
}

void GameSession::newGame(const Frame& in) {
    enter(in);
    const std::int32_t height = std::max(in.windowHeight, kMinFieldHeight);
    frame.bottomY = kBottomY;
    frame.topY = static_cast<std::uint32_t>(height - kTopMargin);

    score = 0;
    scoreWrapped = false;
    frame.level = 1;
    shotsFired = 0;
    enemiesDestroyed = 0;
    nextBonusScore = kFirstBonusMark;
    stageReportShown = false;
    paused = false;
    startTime = frame.now;
    resetDrift();

    for (int i = 0; i < kReserveShips; ++i) appendReserveShip();  // the reserve is empty here
    takeNextShip(true);

    buildFormation();
    startWave();

    nextFormationStepTime = frame.now;

    stars.clear();
    for (int i = 0; i < kStarCount; ++i) stars.emplace_back(frame);

    scoreLabel->setPosition(10.0f, hudBaseline());
    updateScoreLabel();

    updateLevelLabel();  // "LEVEL 1", right-aligned

    if (musicOn) frame.sound->play(SoundId::Bgm, Playback::Loop);
}
