// The game's state hash: every field that play reads, in one fixed order, so that a replay's
// checkpoints compare whole games. The order (docs/replay-format.md repeats it):
//   1. the random source: state, increment;
//   2. the session: score, wrapped, next bonus mark, shots, kills, level, ship entering,
//      stage report shown, paused, the last frame's time, dt, window width and height,
//      held arrows, player destroyed, attackers, formation x, step, next step time, max x,
//      next attack time, bottom and top lines;
//   3. the ship in play (a presence byte, then its fields), the reserve ships (a count,
//      then each), the aliens in list order, the missiles, the stars.
// Each actor feeds the Actor fields (position, box, angle, axis, colours, explosion and
// its debris), then its own kind's. Times go in as ms after the game's start (-1 for any before it). Anything only
// drawn or heard (labels, music on or off, the outline tables) stays out. Changing this
// order changes every hash: raise kRulesVersion with it.
#include "session/GameSession.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/FlankAlien.h"
#include "actors/LeaderAlien.h"
#include "actors/PlayerLaser.h"
#include "actors/PlayerShip.h"
#include "rules/Random.h"
#include "rules/StateHash.h"
#include "session/Star.h"

namespace {

std::uint32_t count(std::size_t n) { return static_cast<std::uint32_t>(n); }

// A time as ms after the game's start. Times from before it are deadlines never set in this
// game (0) or set just before (its start less 1): every one is past and none is read as a
// length, so they all go in as -1, however long the program ran before the game.
std::int64_t since(std::int64_t time, std::int64_t origin) { return time < origin ? -1 : time - origin; }

}  // namespace

void Actor::hashInto(StateHash& h, std::int64_t origin) const {
    h.add(x).add(y).add(width).add(height).add(angle);
    for (float v : axis) h.add(v);
    for (float v : baseColour) h.add(v);
    for (float v : colour) h.add(v);
    h.add(exploding).add(since(nextDebrisDecay, origin)).add(since(explosionEnd, origin));
    h.add(count(debris.size()));
    for (const Debris& d : debris) h.add(d.x1).add(d.y1).add(d.x2).add(d.y2).add(d.posX).add(d.posY).add(d.velX).add(d.velY);
    h.add(anchorX).add(anchorY).add(static_cast<std::uint8_t>(marks));
}

void Alien::hashInto(StateHash& h, std::int64_t origin) const {
    Actor::hashInto(h, origin);
    h.add(formationIndex).add(dead).add(fadingIn).add(attacking);
    h.add(static_cast<std::int32_t>(horizontalDir)).add(static_cast<std::int32_t>(verticalDir));
    h.add(diveSpeed).add(divePeak).add(since(nextDiveStep, origin)).add(static_cast<std::int32_t>(divePhase));
    h.add(hasFired).add(fireAltitude).add(frame).add(since(nextFrameTime, origin)).add(frameCount);
}

void LeaderAlien::hashInto(StateHash& h, std::int64_t origin) const {
    Alien::hashInto(h, origin);
    h.add(legSpeedX).add(legFloorY).add(since(legPauseUntil, origin)).add(static_cast<std::int32_t>(kamikazeState));
    h.add(since(hoverStart, origin)).add(kamikazeDX).add(kamikazeDY).add(since(lastShotTime, origin)).add(shotRate);
}

void FlankAlien::hashInto(StateHash& h, std::int64_t origin) const {
    Alien::hashInto(h, origin);
    h.add(reboundShotPending).add(rebounded);
}

void PlayerShip::hashInto(StateHash& h, std::int64_t origin) const {
    Actor::hashInto(h, origin);
    const std::uint8_t tilt = outline == &rightOutline ? 1 : outline == &leftOutline ? 2 : 0;
    h.add(tilt).add(laser != nullptr);
    if (laser) laser->hashInto(h, origin);
}

void AlienMissile::hashInto(StateHash& h, std::int64_t origin) const {
    Actor::hashInto(h, origin);
    h.add(vx).add(vy);
}

std::uint64_t GameSession::stateHash(const Random& random) const {
    StateHash h;
    h.add(random.state()).add(random.increment());
    h.add(score).add(scoreWrapped).add(nextBonusScore).add(shotsFired).add(enemiesDestroyed).add(frame.level);
    h.add(shipEntering).add(stageReportShown).add(paused).add(since(frame.now, startTime)).add(frame.dt);
    h.add(frame.windowWidth).add(frame.windowHeight).add(arrowKeys).add(playerDestroyed).add(attackingCount);
    h.add(formationX).add(static_cast<std::int32_t>(formationStep)).add(since(nextFormationStepTime, startTime));
    h.add(formationMaxX).add(since(nextAttackTime, startTime)).add(frame.bottomY).add(frame.topY);
    h.add(playerShip != nullptr);
    if (playerShip) playerShip->hashInto(h, startTime);
    h.add(count(reserveShips.size()));
    for (const auto& ship : reserveShips) ship->hashInto(h, startTime);
    h.add(count(aliens.size()));
    for (const auto& alien : aliens) alien->hashInto(h, startTime);
    h.add(count(missiles.size()));
    for (const auto& missile : missiles) missile->hashInto(h, startTime);
    h.add(count(stars.size()));
    for (const Star& star : stars) {
        h.add(star.x).add(star.y).add(star.speed);
        for (std::uint8_t c : star.colour) h.add(c);
    }
    return h.value();
}
