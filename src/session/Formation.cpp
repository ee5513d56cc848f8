// The formation of a wave, its drift, and bringing reserve ships into play.
#include "session/GameSession.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/FlankAlien.h"
#include "actors/LeaderAlien.h"
#include "actors/PlayerShip.h"
#include "sound/SoundSink.h"

#include <algorithm>

namespace {

constexpr std::int64_t kFormationLeft = 32;  // smallest formationX
constexpr std::int32_t kColumns = 10;
constexpr std::int32_t kSlotGap = 16;      // between neighbouring aliens
constexpr std::int32_t kTopGap = 32;       // from topY down to the top row's centre
constexpr std::int32_t kSideMargin = 160;  // of the window beyond the formation's drift range
constexpr std::int32_t kDriftPeriod = 500;  // ms per one-unit drift step
constexpr std::int32_t kFirstAttackDelay = 2000;  // ms into a wave

template <class Kind>
void appendAlien(OwnedList<Alien>& aliens, std::int32_t index, const Frame& frame) {
    aliens.push_back(std::make_unique<Kind>(index, frame));
}

}  // namespace

// Takes the ship added last, so the remaining icons keep their places and the next one appended
// fills the gap. False means that no reserve is left and nothing has changed.
bool GameSession::takeNextShip(bool immediate) {
    if (reserveShips.empty()) return false;
    playerShip = std::move(reserveShips.back());
    reserveShips.pop_back();
    if (immediate) {
        playerShip->setPosition(static_cast<float>(shipHomeX(*playerShip)), static_cast<float>(frame.bottomY));
        return true;
    }
    shipEntering = true;
    frame.sound->play(SoundId::NewPlayer, Playback::Once);
    return true;
}

void GameSession::appendReserveShip() {
    auto ship = std::make_unique<PlayerShip>();
    // The k-th icon (k from 1) stands at window width - k x (ship width + 5), in signed integers.
    const auto k = static_cast<std::int32_t>(reserveShips.size()) + 1;
    // With a window 800 wide and a ship 30 wide, the first icon stands at 765 and the second at
    // 730.
    ship->setPosition(static_cast<float>(frame.windowWidth - k * (ship->width + 5)), 5.0f);
    reserveShips.push_back(std::move(ship));
}

std::int32_t GameSession::shipHomeX(const PlayerShip& ship) const { return frame.windowWidth / 2 - ship.width / 2; }

// An alien's index is 10 x row + column, with row 0 at the top. Leaders take columns 1 to 8 of row
// 0, flank aliens columns 0 and 9 of three rows, and plain aliens the rest: 30 in all, not listed
// in index order.
void GameSession::buildFormation() {
    clearOwned(aliens);
    for (std::int32_t i = 1; i <= 8; ++i) appendAlien<LeaderAlien>(aliens, i, frame);
    for (std::int32_t base = 0; base <= 20; base += 10) {
        appendAlien<FlankAlien>(aliens, base, frame);
        appendAlien<FlankAlien>(aliens, base + 9, frame);
    }
    for (std::int32_t base = 10; base <= 20; base += 10)
        for (std::int32_t i = 1; i <= 8; ++i) appendAlien<Alien>(aliens, base + i, frame);
}

void GameSession::startWave() {
    std::int32_t widest = 0;
    for (const auto& alien : aliens) {
        placeInSlot(*alien, true, frame);
        widest = std::max(widest, alien->width);
    }
    formationX = static_cast<std::uint32_t>(kFormationLeft);
    // Narrow windows leave no room to drift: the formation then stands at the left.
    const std::int64_t maxX = std::int64_t{frame.windowWidth} - std::int64_t{widest} * kColumns - kSideMargin;
    // For a window of 800 and a widest alien of 30, the limit is 800 - 300 - 160 = 340. At 400 it
    // would be -60, so it is raised to 32 before the cast to unsigned.
    formationMaxX = static_cast<std::uint32_t>(std::max(maxX, kFormationLeft));
    nextAttackTime = frame.now + kFirstAttackDelay;
    clearOwned(missiles);
    attackingCount = 0;
}

// Index 13 is column 3 of row 1: with a 32 x 32 alien and formationX at 32, x is 48 x 3 + 32 = 176
// and y is topY - 48 - 32.
void GameSession::placeInSlot(Alien& alien, bool resetColour, const Frame& f) {
    const std::int64_t column = alien.formationIndex % kColumns;
    const std::int64_t row = alien.formationIndex / kColumns;
    const std::int64_t x = (std::int64_t{alien.width} + kSlotGap) * column + formationX;
    const std::int64_t y = std::int64_t{frame.topY} - (std::int64_t{alien.height} + kSlotGap) * row - kTopGap;
    alien.placeInFormation(static_cast<float>(x), static_cast<float>(y), resetColour, f);
}

void GameSession::resetDrift() {
    formationX = static_cast<std::uint32_t>(kFormationLeft);
    formationStep = 1;
}

// True means that a step was due, even if the formation did not move.
bool GameSession::stepFormation() {
    const std::int64_t now = frame.now;
    if (!isDue(nextFormationStepTime, now)) return false;
    const std::int64_t step = paused ? 0 : formationStep;
    // Counted from now, not from the missed time, so a late call makes one step and no burst. The
    // timer runs on while paused, with a step of 0.
    nextFormationStepTime = now + kDriftPeriod;
    // Signed, so that a step left from 32 gives 31 and is caught below. If both limits are 32,
    // each step is clamped back and only the direction flips.
    std::int64_t x = std::int64_t{formationX} + step;
    if (x < kFormationLeft) {
        x = kFormationLeft;
        formationStep = 1;
    } else if (x >= std::int64_t{formationMaxX}) {
        x = formationMaxX;
        formationStep = -1;
    }
    formationX = static_cast<std::uint32_t>(x);
    return true;
}
