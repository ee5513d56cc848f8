// The magenta leader: a spinning star that swoops down in legs, hovers firing
// aimed missiles, then dives at the ship as a kamikaze.
#include "actors/LeaderAlien.h"

#include "actors/Arena.h"
#include "rules/Random.h"
#include "sound/SoundSink.h"

namespace {

const Vec2 starPoints[] = {{0, 16},  {2, 4},   {8, 8},    {4, 2},   {16, 0},  {4, -2},
                           {8, -8},  {2, -4},  {0, -16},  {-2, -4}, {-8, -8}, {-4, -2},
                           {-16, 0}, {-4, 2},  {-8, 8},   {-2, 4}};

// The sixteen edges of the star, unrotated, flying away from the centre.
const DebrisSegment leaderDebris[] = {
    {-2, 4, 0, 16, 0, 512},       {0, 16, 2, 4, 0, 512},        {2, 4, 8, 8, 512, 512},
    {8, 8, 4, 2, 512, 512},       {4, 2, 16, 0, 512, 0},        {16, 0, 4, -2, 512, 0},
    {4, -2, 8, -8, 512, -512},    {8, -8, 2, -4, 512, -512},    {2, -4, 0, -16, 0, -512},
    {0, -16, -2, -4, 0, -512},    {-2, -4, -8, -8, -512, -512}, {-8, -8, -4, -2, -512, -512},
    {-4, -2, -16, 0, -512, 0},    {-16, 0, -4, 2, -512, 0},     {-4, 2, -8, 8, -512, 512},
    {-8, 8, -2, 4, -512, 512},
};

constexpr float hoverAltitude = 300;  // the hover begins once a swoop is below this
constexpr std::int64_t legPauseMs = 300;
constexpr std::int64_t hoverMs = 1200;

const Outline* leaderOutline() {
    static const Outline star = outlineOf(starPoints);
    return &star;
}

}  // namespace

LeaderAlien::LeaderAlien(std::int32_t index, const Frame& f) : Alien(index, f), shotRate(f.level / 3 + 5) {
    axis[0] = 0;
    axis[1] = 0;
    axis[2] = 1;
    setBaseColour(255, 0, 255);
    marks = Marks::CentreDot;
    outlines = leaderOutline();
    frameCount = 1;
    outline = &outlines[0];
}

bool LeaderAlien::startAttack(const Frame& f) {
    if (attacking || fadingIn || exploding) return false;
    attacking = true;
    // The leader drops no missile on its swoop: marking the drop shot as spent keeps
    // the common alien's drop-shot rule from firing it (its only shots are the aimed ones).
    hasFired = true;
    horizontalDir = f.random->below(2) == 0 ? 1 : -1;
    newSwoopLeg(f);
    legPauseUntil = f.now - 1;  // no pause before the first leg
    f.arena->attackBegan();
    f.sound->play(SoundId::KamikazeAttack, Playback::Once);
    return true;
}

void LeaderAlien::placeInFormation(float nx, float ny, bool resetColour, const Frame& f) {
    kamikazeState = KamikazeState::Swooping;
    Alien::placeInFormation(nx, ny, resetColour, f);
}

std::int32_t LeaderAlien::scoreValue() const {
    if (!attacking) return 75;
    return kamikazeState != KamikazeState::Swooping ? 300 : 150;
}

void LeaderAlien::animate(const Frame& f) {
    float degreesPerSecond = kamikazeState != KamikazeState::Swooping ? 768.0f : (attacking ? 128.0f : 16.0f);
    angle += horizontalDir * f.dt * degreesPerSecond;
}

void LeaderAlien::buildDebris() { addDebris(leaderDebris); }

Vec2 LeaderAlien::diveVelocity(const Frame& f) {
    const float dt = f.dt;
    if (kamikazeState == KamikazeState::Swooping) {
        if (y < hoverAltitude) {
            kamikazeState = KamikazeState::Hovering;
            hoverStart = f.now;
            lastShotTime = f.now;
        }
        if (y < legFloorY) {
            newSwoopLeg(f);
            legPauseUntil = f.now + legPauseMs;
        }
        if (isDue(legPauseUntil, f.now)) return {horizontalDir * legSpeedX * dt, -(dt * legFloorY)};
        return {0, 0};
    }
    if (kamikazeState == KamikazeState::Diving) return {2 * dt * kamikazeDX, 2 * dt * kamikazeDY};

    if (isDue(hoverStart + hoverMs, f.now)) {
        kamikazeState = KamikazeState::Diving;
        const Vec2 ship = f.arena->playerPosition();
        kamikazeDX = ship.x - x;
        kamikazeDY = ship.y - y;
        // The dive flies twice this vector a second. From a hover at, below or only just
        // above the ship it would crawl out through the bottom edge for minutes, or never
        // leave, and the run would not end: when it would take longer than a second, aim
        // just below the bottom edge instead, keeping the sideways part.
        const float toBelowEdge = -static_cast<float>(height) - y;
        if (2 * kamikazeDY > toBelowEdge) kamikazeDY = toBelowEdge;
        f.sound->play(SoundId::KamikazeLaunched, Playback::Once);
    } else if (isDue(lastShotTime + 1200 / shotRate, f.now)) {
        const Vec2 ship = f.arena->playerPosition();
        fireMissile(ship.x - x, ship.y - y, f);
        lastShotTime = f.now;
    }
    return {0, 0};
}

bool LeaderAlien::diveFinished(const Frame&) {
    if (y <= -height) {
        kamikazeState = KamikazeState::Swooping;
        return true;
    }
    return false;
}

void LeaderAlien::newSwoopLeg(const Frame& f) {
    legSpeedX = x + static_cast<float>(f.random->below(150) + 50);
    legFloorY = y - static_cast<float>(f.random->below(50) + 50);
    horizontalDir = horizontalDir >= 0 ? -1 : 1;
}
