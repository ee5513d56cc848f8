// Collisions between the actors, and the score and stage counters they feed.
#include "session/GameSession.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"

// Finds what a shot or missile overlaps, passes the hit on and keeps the score and kill count.
// Unsigned addition wraps, so a sum below the old score is the sign that it passed the range.
void GameSession::addScore(std::uint32_t points) {
    const std::uint32_t before = score;
    score += points;
    if (score < before) scoreWrapped = true;
}

bool GameSession::hitAlien(const Actor& actor, bool scoring, const Frame& f) {
    for (const auto& alien : aliens) {
        // An exploding alien is passed over, so it cannot score twice; the first other overlap in
        // list order takes the hit.
        if (alien->exploding || !actor.overlaps(*alien)) continue;
        if (scoring) {
            // Read before hit(), which ends an attack run: a run's points count.
            addScore(static_cast<std::uint16_t>(alien->scoreValue()));
            enemiesDestroyed += 1;
            updateScoreLabel();
        }
        alien->hit(f);
        return true;
    }
    return false;
}

bool GameSession::missileHitsPlayer(const AlienMissile& missile) {
    if (!playerShip) return false;
    if (!missile.overlaps(*playerShip)) return false;
    playerShip->hit(frame);
    // True makes updatePlay erase the missile.
    return true;
}

void GameSession::addMissile(std::unique_ptr<AlienMissile> missile) {
    if (missile) missiles.push_back(std::move(missile));
}

// Only a flag: update replaces the ship once attackingCount is 0.
void GameSession::playerExplosionEnded() { playerDestroyed = true; }

Vec2 GameSession::playerPosition() const {
    if (!playerShip) return {};
    return {playerShip->x, playerShip->y};
}
