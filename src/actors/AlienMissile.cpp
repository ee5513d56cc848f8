// The aliens' shot: a blue four-pointed star that falls (or flies where it was
// aimed) and spins counter-clockwise.
#include "actors/AlienMissile.h"

namespace {

const Vec2 starPoints[] = {{0, 8}, {2, 2}, {8, 0}, {2, -2}, {0, -8}, {-2, -2}, {-8, 0}, {-2, 2}};
constexpr float spinPerSecond = 512;  // degrees

// Default fall in units per second (negative: downwards), 256 on level 1 and 15
// faster per later level. Worked in signed integers so that level 0, reached when
// the level counter wraps, gives 241 rather than a huge speed.
float defaultFall(std::uint8_t level) {
    return static_cast<float>(-15 * (static_cast<std::int32_t>(level) - 1) - 256);
}

const Outline* missileOutline() {
    static const Outline star = outlineOf(starPoints);
    return &star;
}

}  // namespace

AlienMissile::AlienMissile(float vx, float vy) : vx(vx), vy(vy) {
    width = height = 15;
    anchorX = anchorY = -0.5f;
    setBaseColour(10, 120, 255);
    outline = missileOutline();
}

void AlienMissile::update(const Frame& f) {
    const float dt = f.dt;
    const float dx = vx != 0.0f ? vx * dt : 0.0f;
    const float dy = vy != 0.0f ? vy * dt : dt * defaultFall(f.level);
    moveBy(dx, dy);
    rotateBy(spinPerSecond * dt, 0, 0, 1);
}
