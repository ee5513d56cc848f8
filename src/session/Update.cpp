// GameSession::update, one playing frame (play, star field, glide, ship replacement), and
// the playing screen's keys. Nothing here draws: the drawing library reads what this leaves.
#include "session/GameSession.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "rules/Random.h"
#include "session/Star.h"
#include "sound/SoundSink.h"

#include <algorithm>

namespace {

constexpr float kMsToSeconds = 0.001f;
constexpr std::int64_t kMaxFrameMs = 100;  // the longest frame time that motion uses
constexpr float kSteerSpeed = 400.0f;  // units per second
constexpr float kGlideSpeed = 800.0f;  // units per second
constexpr std::uint8_t kMaxAttackers = 4;
constexpr std::uint32_t kMaxAttackDelay = 4000;     // ms
constexpr std::int64_t kReplaceDelay = 2000;  // ms before the first attack on a new ship

}  // namespace

bool GameSession::update(const Frame& in) {
    enter(in);
    // Motion covers the frame's step, never time from before the game began: the frame that
    // starts a game moves nothing. A frame after a stall (a suspended or stopped process)
    // moves things by one short step, not by the whole stall; timers still follow the clock.
    const std::int64_t step = std::min<std::int64_t>(in.stepMs, in.now - startTime);
    frame.dt = static_cast<float>(std::clamp(step, std::int64_t{0}, kMaxFrameMs)) * kMsToSeconds;

    if (!stageReportShown) updatePlay();
    scrollStars(stars, frame);
    if (shipEntering && playerShip) glideEnteringShip();

    if (playerDestroyed && attackingCount == 0) {
        playerDestroyed = false;
        nextAttackTime = frame.now + kReplaceDelay;
        playerShip.reset();
        if (!takeNextShip(false)) {
            frame.sound->stop(SoundId::Bgm);
            return false;
        }
    }
    return true;
}

void GameSession::updatePlay() {
    if (playerShip && !shipEntering && !paused) {
        steerShip();
        playerShip->update(frame);
    }

    const bool stepped = stepFormation();

    for (std::size_t i = 0; i < aliens.size();) {
        Alien& alien = *aliens[i];
        if (alien.dead) {
            aliens.erase(aliens.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!paused) alien.update(frame);
        if (stepped && !alien.attacking) placeInSlot(alien, false, frame);
        ++i;
    }

    for (std::size_t i = 0; i < missiles.size();) {
        AlienMissile& missile = *missiles[i];
        if (!paused) missile.update(frame);
        if (missile.y < static_cast<float>(frame.bottomY) || missileHitsPlayer(missile))
            missiles.erase(missiles.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }

    launchAttack();
    if (aliens.empty()) showStageReport();
}

void GameSession::launchAttack() {
    if (attackingCount < kMaxAttackers && isDue(nextAttackTime, frame.now) && playerShip &&
        !playerShip->exploding && !aliens.empty() && !paused) {
        Random& random = *frame.random;
        Alien& pick = *aliens[random.below(static_cast<std::uint32_t>(aliens.size()))];
        if (pick.startAttack(frame)) nextAttackTime = frame.now + random.below(kMaxAttackDelay);
    }
}

void GameSession::steerShip() {
    if (arrowKeys == 0) {
        playerShip->setTilt(Tilt::TiltLevel);
        return;
    }
    // Up or down alone moves nothing and keeps the tilt; right wins over left.
    float dx = 0;
    if (arrowKeys & KeyLeft) {
        playerShip->setTilt(Tilt::TiltLeft);
        dx = frame.dt * -kSteerSpeed;
    }
    if (arrowKeys & KeyRight) {
        playerShip->setTilt(Tilt::TiltRight);
        dx = frame.dt * kSteerSpeed;
    }
    playerShip->moveBy(dx, 0, frame.windowWidth);
}

void GameSession::glideEnteringShip() {
    PlayerShip& ship = *playerShip;
    // A ship hit on its way in cannot move any more: end the glide so that the frame
    // update carries its explosion to its end like any other.
    if (ship.exploding) {
        shipEntering = false;
        return;
    }
    const auto cx = static_cast<float>(shipHomeX(ship));
    const auto rowY = static_cast<float>(frame.bottomY);
    if (ship.x > cx) {
        ship.moveBy(frame.dt * -kGlideSpeed, 0, frame.windowWidth);
        if (ship.x < cx) ship.setPosition(cx, ship.y);
    } else if (ship.y < rowY) {
        ship.moveBy(0, frame.dt * kGlideSpeed, frame.windowWidth);
        if (ship.y > rowY) ship.setPosition(ship.x, rowY);
    } else {
        shipEntering = false;
    }
}

void GameSession::keyPressed(unsigned char key, const Frame& in) {
    enter(in);
    switch (key) {
        case keys::Enter:
            if (stageReportShown) {
                stageReportShown = false;
                nextLevel();
            }
            break;
        case keys::Space:
            if (playerShip && !playerShip->exploding && !shipEntering) {
                playerShip->fire(frame);
                shotsFired += 1;
            }
            break;
        case 'm':
            if (frame.sound->isPlaying(SoundId::Bgm)) {
                frame.sound->stop(SoundId::Bgm);
                musicOn = false;
            } else {
                frame.sound->play(SoundId::Bgm, Playback::Once);
                musicOn = true;
            }
            break;
        case 'p':
            paused = !paused;
            break;
        default:
            break;
    }
}

void GameSession::setArrowKey(int key, KeyAction action) {
    const std::int32_t bit = arrowKeyBit(key);
    arrowKeys = action == KeyAction::Release ? (arrowKeys & ~bit) : (arrowKeys | bit);
}

std::int32_t GameSession::arrowKeyBit(int key) {
    switch (key) {
        case keys::Left: return KeyLeft;
        case keys::Up: return KeyUp;
        case keys::Right: return KeyRight;
        case keys::Down: return KeyDown;
        default: return 0;
    }
}
