// Drawing the playing screen as the session's last update left it.
#include "session/GameSession.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "session/Star.h"
#include "text/TextLabel.h"

#include <GL/gl.h>

namespace {

void drawBoundaryLines(float width, float bottomY, float topY) {
    glPushMatrix();
    glLoadIdentity();
    glColor3ub(255, 255, 255);
    glBegin(GL_LINES);
    glVertex2f(0, bottomY);
    glVertex2f(width, bottomY);
    glVertex2f(0, topY);
    glVertex2f(width, topY);
    glEnd();
    glPopMatrix();
}

void drawStars(const std::vector<Star>& stars) {
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_POINTS);
    for (const Star& star : stars) {
        glColor3ub(star.colour[0], star.colour[1], star.colour[2]);
        glVertex2f(star.x, star.y);
    }
    glEnd();
    glPopMatrix();
}

}  // namespace

void GameSession::draw() const {
    if (stageReportShown) {
        for (const auto& label : reportLabels) label->draw();
    } else {
        if (playerShip && !shipEntering) {
            // A paused laser is hidden, as the ship in play holds still.
            if (!paused) playerShip->drawLaser();
            playerShip->draw();
        }
        for (const auto& alien : aliens) alien->draw();
        for (const auto& missile : missiles) missile->draw();
    }
    drawBoundaryLines(static_cast<float>(frame.windowWidth), static_cast<float>(bottomY), static_cast<float>(topY));
    for (const auto& ship : reserveShips) ship->draw();
    drawStars(stars);
    if (shipEntering && playerShip) playerShip->draw();
    scoreLabel->draw();
    levelLabel->draw();
}
