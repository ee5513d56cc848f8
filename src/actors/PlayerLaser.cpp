// Placeholder: filled in by the actors work.
#include "actors/PlayerLaser.h"

PlayerLaser::PlayerLaser() { width = 1; height = 32; }
PlayerLaser::~PlayerLaser() = default;
void PlayerLaser::update() {}
