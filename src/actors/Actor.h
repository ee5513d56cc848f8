// The abstract base of everything that moves on the playing screen: position,
// collision box, rotation, colour, the outline drawn and the explosion debris.
#pragma once

#include "core/Clock.h"
#include "core/Frame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class StateHash;

struct Vec2 {
    float x = 0, y = 0;
};

// An actor's vertex list, relative to its position, drawn as one closed line loop.
struct Outline {
    std::vector<Vec2> points;
};

// An outline holding a constant table of vertices.
template <std::size_t N>
Outline outlineOf(const Vec2 (&points)[N]) {
    return Outline{std::vector<Vec2>(points, points + N)};
}

// One flying segment of an explosion.
struct Debris {
    float x1, y1;      // segment start, relative to (posX, posY)
    float x2, y2;      // segment end, relative to (posX, posY)
    float posX, posY;  // window units
    float velX, velY;  // units per second
};

// One row of an explosion table: a segment relative to the actor and its velocity.
struct DebrisSegment {
    float x1, y1, x2, y2;
    float velX, velY;  // units per second
};

// Strokes an actor draws over its outline, in the outline's transform and colour.
enum class Marks {
    None,
    Eyes,       // the common and flank aliens' two eye strokes
    CentreDot,  // the leader's dot
};

class Actor {
public:
    Actor() = default;
    virtual ~Actor() = default;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // Per-frame behaviour; runs the explosion instead while exploding.
    virtual void update(const Frame& frame) = 0;
    // Called every frame once the explosion time is over.
    virtual void onExplosionEnd(const Frame&) {}

    // Strict box overlap: boxes that only touch do not overlap. Ignores `exploding`.
    bool overlaps(const Actor& other) const;
    void setPosition(float x, float y);
    void moveBy(float dx, float dy);
    // Sets the angle in degrees about the axis; an all-zero axis draws unrotated.
    void setRotation(float angle, float ax, float ay, float az);
    // Adds to the angle and replaces the axis.
    void rotateBy(float angle, float ax, float ay, float az);
    // Starts the explosion (3000 ms from `now`); a second call changes nothing.
    void explode(std::int64_t now);
    // Moves, slows (4 percent on decay frames) and fades the debris; ends the explosion when due.
    void updateDebris(const Frame& frame);

    // Feeds every field that play reads into `hash`, times as ms after `origin` (the
    // game's start), so that the same game hashes alike whenever it was played.
    virtual void hashInto(StateHash& hash, std::int64_t origin) const;

    // Sets the base colour and the colour drawn now.
    void setBaseColour(float red, float green, float blue);
    // Appends one debris segment per table row, each starting at the actor's position.
    template <std::size_t N>
    void addDebris(const DebrisSegment (&segments)[N]) {
        for (const DebrisSegment& s : segments) debris.push_back({s.x1, s.y1, s.x2, s.y2, x, y, s.velX, s.velY});
    }

    float x = 0, y = 0;
    std::int32_t width = 0, height = 0;
    float angle = 0;
    float axis[3] = {0, 0, 0};
    float baseColour[3] = {255, 255, 255};
    float colour[3] = {255, 255, 255};
    bool exploding = false;
    std::int64_t nextDebrisDecay = 0;  // elapsed ms
    std::int64_t explosionEnd = 0;     // elapsed ms
    std::vector<Debris> debris;
    float anchorX = 0, anchorY = 0;  // box left = x + width * anchorX, bottom = y + height * anchorY
    const Outline* outline = nullptr;  // one of the kind's own outlines, which outlive the actor
    Marks marks = Marks::None;

private:
    struct Box {
        float left, bottom, right, top;
    };
    Box box() const {
        const float left = x + static_cast<float>(width) * anchorX;
        const float bottom = y + static_cast<float>(height) * anchorY;
        return {left, bottom, left + static_cast<float>(width), bottom + static_cast<float>(height)};
    }
};

// Inline: every frame tests the laser and the ship against each alien.
inline bool Actor::overlaps(const Actor& other) const {
    const Box self = box();
    const Box them = other.box();
    return them.right > self.left && them.top > self.bottom && them.left < self.right && them.bottom < self.top;
}
