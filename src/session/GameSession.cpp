// Placeholder: filled in by the session work.
#include "session/GameSession.h"

#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "session/Star.h"
#include "text/TextLabel.h"

#include <GL/glut.h>

GameSession::GameSession() : scoreLabel(new TextLabel), levelLabel(new TextLabel) {}
GameSession::~GameSession() = default;
void GameSession::newGame() {}
bool GameSession::runFrame() { glutSwapBuffers(); return true; }
void GameSession::keyPressed(unsigned char) {}
void GameSession::setArrowKey(int key, bool released) {
    std::int32_t bit = arrowKeyBit(key);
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
void GameSession::updatePlay() {}
void GameSession::drawPlay() {}
void GameSession::drawStageReport() {}
bool GameSession::takeNextShip(bool) { return false; }
void GameSession::buildFormation() {}
void GameSession::startWave() {}
void GameSession::placeInSlot(Alien&, bool) {}
bool GameSession::stepFormation() { return false; }
bool GameSession::hitAlien(const Actor&, bool) { return false; }
bool GameSession::missileHitsPlayer(const AlienMissile&) { return false; }
void GameSession::addMissile(AlienMissile* missile) { delete missile; }
void GameSession::playerExplosionEnded() { playerDestroyed = true; }
Vec2 GameSession::playerPosition() const { return {}; }
int GameSession::windowWidth() { return glutGet(GLUT_WINDOW_WIDTH); }
void GameSession::nextLevel() {}
void GameSession::updateScoreLabel() {}
void GameSession::showStageReport() {}
