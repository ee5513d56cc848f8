// One playing frame (update, drawing, ship replacement) and the playing screen's keys.
#include "session/GameSession.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "session/Star.h"
#include "sound/SoundBank.h"
#include "text/TextLabel.h"

#include <GL/gl.h>
#include <GL/glut.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr float kMsToSeconds = 0.001f;
constexpr std::int64_t kMaxFrameMs = 100;  // the longest frame time that motion uses
constexpr float kSteerSpeed = 400.0f;  // units per second
constexpr float kGlideSpeed = 800.0f;  // units per second
constexpr std::uint8_t kMaxAttackers = 4;
constexpr int kMaxAttackDelay = 4000;      // ms
constexpr std::int64_t kReplaceDelay = 2000;  // ms before the first attack on a new ship

constexpr unsigned char kEnter = 13;
constexpr unsigned char kSpace = 32;

}  // namespace

bool GameSession::runFrame() {
    const std::int64_t now = elapsedMs();
    // A frame after a stall (a suspended or stopped process) moves things by one short
    // step, not by the whole stall; timers still follow the real clock. Nor does a frame
    // ever step back: a previous frame stamped later than now gives a frame time of 0.
    dt = static_cast<float>(std::clamp(now - lastFrameTime, std::int64_t{0}, kMaxFrameMs)) * kMsToSeconds;
    lastFrameTime = now;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (stageReportShown)
        drawStageReport();
    else
        updatePlay();
    drawPlay();
    glutSwapBuffers();

    if (playerDestroyed && attackingCount == 0) {
        playerDestroyed = false;
        nextAttackTime = elapsedMs() + kReplaceDelay;
        playerShip.reset();
        if (!takeNextShip(false)) {
            soundBank.stop(SoundId::Bgm);
            return false;
        }
    }
    return true;
}

void GameSession::updatePlay() {
    if (playerShip && !shipEntering) {
        if (!paused) {
            steerShip();
            playerShip->update();
        }
        playerShip->draw();
    }

    const bool stepped = stepFormation();

    for (std::size_t i = 0; i < aliens.size();) {
        Alien& alien = *aliens[i];
        if (alien.dead) {
            aliens.erase(aliens.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!paused) alien.update();
        alien.draw();
        if (stepped && !alien.attacking) placeInSlot(alien, false);
        ++i;
    }

    for (std::size_t i = 0; i < missiles.size();) {
        AlienMissile& missile = *missiles[i];
        if (!paused) missile.update();
        missile.draw();
        if (missile.y < static_cast<float>(bottomY) || missileHitsPlayer(missile))
            missiles.erase(missiles.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }

    if (attackingCount < kMaxAttackers && isDue(nextAttackTime, elapsedMs()) && playerShip &&
        !playerShip->exploding && !aliens.empty() && !paused) {
        Alien& pick = *aliens[static_cast<std::size_t>(std::rand()) % aliens.size()];
        if (pick.startAttack()) nextAttackTime = elapsedMs() + std::rand() % kMaxAttackDelay;
    }

    if (aliens.empty()) showStageReport();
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
        dx = dt * -kSteerSpeed;
    }
    if (arrowKeys & KeyRight) {
        playerShip->setTilt(Tilt::TiltRight);
        dx = dt * kSteerSpeed;
    }
    playerShip->moveBy(dx, 0);
}

void GameSession::drawPlay() {
    const auto width = static_cast<float>(windowWidth());
    glPushMatrix();
    glLoadIdentity();
    glColor3ub(255, 255, 255);
    glBegin(GL_LINES);
    glVertex2f(0, static_cast<float>(bottomY));
    glVertex2f(width, static_cast<float>(bottomY));
    glVertex2f(0, static_cast<float>(topY));
    glVertex2f(width, static_cast<float>(topY));
    glEnd();
    glPopMatrix();

    for (const auto& ship : reserveShips) ship->draw();

    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_POINTS);
    for (const auto& star : stars) {
        glColor3ub(star->colour[0], star->colour[1], star->colour[2]);
        glVertex2f(star->x, star->y);
        star->scroll();
    }
    glEnd();
    glPopMatrix();

    if (shipEntering && playerShip) {
        playerShip->draw();
        glideEnteringShip();
    }

    scoreLabel->draw();
    levelLabel->draw();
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
    const auto rowY = static_cast<float>(bottomY);
    if (ship.x > cx) {
        ship.moveBy(dt * -kGlideSpeed, 0);
        if (ship.x < cx) ship.setPosition(cx, ship.y);
    } else if (ship.y < rowY) {
        ship.moveBy(0, dt * kGlideSpeed);
        if (ship.y > rowY) ship.setPosition(ship.x, rowY);
    } else {
        shipEntering = false;
    }
}

void GameSession::drawStageReport() {
    for (const auto& label : reportLabels) label->draw();
}

void GameSession::keyPressed(unsigned char key) {
    switch (key) {
        case kEnter:
            if (stageReportShown) {
                stageReportShown = false;
                nextLevel();
            }
            break;
        case kSpace:
            if (playerShip && !playerShip->exploding && !shipEntering) {
                playerShip->fire();
                shotsFired += 1;
            }
            break;
        case 'm':
            if (soundBank.isPlaying(SoundId::Bgm)) {
                soundBank.stop(SoundId::Bgm);
                musicOn = false;
            } else {
                soundBank.play(SoundId::Bgm, false);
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

void GameSession::setArrowKey(int key, bool released) {
    const std::int32_t bit = arrowKeyBit(key);
    arrowKeys = released ? (arrowKeys & ~bit) : (arrowKeys | bit);
}

std::int32_t GameSession::arrowKeyBit(int key) {
    switch (key) {
        case GLUT_KEY_LEFT: return KeyLeft;
        case GLUT_KEY_UP: return KeyUp;
        case GLUT_KEY_RIGHT: return KeyRight;
        case GLUT_KEY_DOWN: return KeyDown;
        default: return 0;
    }
}
