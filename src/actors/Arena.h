// What an actor may ask of the play around it while it updates. The session implements
// it and hands itself through the frame, so that the actors never reach for a global.
#pragma once

#include "actors/Actor.h"

#include <memory>

class Alien;
class AlienMissile;
struct Frame;

class Arena {
public:
    virtual ~Arena() = default;

    // Takes the missile into play.
    virtual void addMissile(std::unique_ptr<AlienMissile> missile) = 0;
    // Destroys the first live alien the actor overlaps, scoring it when asked; true on a hit.
    virtual bool hitAlien(const Actor& actor, bool scoring, const Frame& frame) = 0;
    // Puts an alien back at its home in the formation, for the current drift.
    virtual void placeInSlot(Alien& alien, bool resetColour, const Frame& frame) = 0;
    // The ship's bottom-left corner, or (0, 0) without a ship.
    virtual Vec2 playerPosition() const = 0;
    // The ship's explosion is over: it waits to be replaced.
    virtual void playerExplosionEnded() = 0;
    // An alien began or ended an attack run (the session keeps the count).
    virtual void attackBegan() = 0;
    virtual void attackEnded() = 0;
};
