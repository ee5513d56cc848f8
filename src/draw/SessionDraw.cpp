// Drawing the playing screen as the session's last update left it.
#include "draw/Draw.h"

#include "session/GameSession.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "session/Star.h"
#include "text/TextLabel.h"

#include <GL/gl.h>

namespace {

// Draws a playing frame in a fixed order: either the stage report's labels or the play itself,
// then what both share, from the boundary lines to the score and level labels. The helpers load
// the identity inside their own push and pop, so they take coordinates as the session holds them
// and leave the caller's matrix untouched.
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
        // GL accepts a colour change between vertices, so one glBegin batch serves all the stars.
        glColor3ub(star.colour[0], star.colour[1], star.colour[2]);
        glVertex2f(star.x, star.y);
    }
    glEnd();
    glPopMatrix();
}

}  // namespace

void draw(const GameSession& session) {
    if (session.stageReportShown) {
        for (const auto& label : session.reportLabels) draw(*label);
    } else {
        if (session.playerShip && !session.shipEntering) {
            // A paused laser is hidden, as the ship in play holds still.
            if (!session.paused) drawLaser(*session.playerShip);
            draw(*session.playerShip);
        }
        for (const auto& alien : session.aliens) draw(*alien);
        for (const auto& missile : session.missiles) draw(*missile);
    }
    drawBoundaryLines(static_cast<float>(session.frame.windowWidth), static_cast<float>(session.frame.bottomY), static_cast<float>(session.frame.topY));
    for (const auto& ship : session.reserveShips) draw(*ship);
    drawStars(session.stars);
    // The play branch skips a ship that is still entering, so it is drawn once, here, and also
    // while the report is shown.
    if (session.shipEntering && session.playerShip) draw(*session.playerShip);
    draw(*session.scoreLabel);
    draw(*session.levelLabel);
}
