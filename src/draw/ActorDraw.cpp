// Drawing an actor: its outline and marks with an optional rotation, or its debris.
#include "draw/Draw.h"

#include "actors/Actor.h"
#include "actors/Outlines.h"
#include "actors/PlayerShip.h"
#include "draw/Colour.h"

#include <GL/gl.h>

namespace {

// Turns an actor into GL lines and points without changing it. An exploding actor is drawn as its
// debris pieces, each at its own position. Any other is drawn as its outline and then its marks,
// which use the outline's matrix and colour and so move and turn with the body.
void drawMarks(Marks marks) {
    switch (marks) {
        case Marks::None:
            break;
        case Marks::Eyes:
            glBegin(GL_LINES);
            for (const Vec2& p : shapes::eyes) glVertex2f(p.x, p.y);
            glEnd();
            break;
        case Marks::CentreDot:
            glBegin(GL_POINTS);
            glVertex2f(0, 0);
            glEnd();
            break;
    }
}

void drawDebris(const Actor& a) {
    const float* colour = a.colour;
    // Black is tested by equality, so debris disappears only once its fade lands exactly on 0, as
    // fadeToward does by stopping at its target.
    if (a.debris.empty() || (colour[0] == 0 && colour[1] == 0 && colour[2] == 0)) return;
    for (const Debris& d : a.debris) {
        glPushMatrix();
        glLoadIdentity();
        sendColour(colour);
        glTranslatef(d.posX, d.posY, 0);
        glBegin(GL_LINES);
        glVertex2f(d.x1, d.y1);
        glVertex2f(d.x2, d.y2);
        glEnd();
        glPopMatrix();
    }
}

}  // namespace

void sendColour(const float colour[3]) {
    glColor3ub(static_cast<GLubyte>(colour[0]), static_cast<GLubyte>(colour[1]), static_cast<GLubyte>(colour[2]));
}

void draw(const Actor& actor) {
    if (actor.exploding) {
        drawDebris(actor);
        return;
    }
    if (!actor.outline) return;
    glPushMatrix();
    glLoadIdentity();
    sendColour(actor.colour);
    glTranslatef(actor.x, actor.y, 0);
    const float* axis = actor.axis;
    // A zero axis gives no direction to turn about and means no rotation. Issued after the
    // translation, the rotation turns the actor about its own position.
    if (axis[0] != 0 || axis[1] != 0 || axis[2] != 0) glRotatef(actor.angle, axis[0], axis[1], axis[2]);
    glBegin(GL_LINE_LOOP);
    for (const Vec2& p : actor.outline->points) glVertex2f(p.x, p.y);
    glEnd();
    drawMarks(actor.marks);
    glPopMatrix();
}

void drawLaser(const PlayerShip& ship) {
    if (ship.laser) draw(*ship.laser);
    if (ship.spentLaser) draw(*ship.spentLaser);
}
