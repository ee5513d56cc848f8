// Drawing what the logic left, with GL: each draws its object as the last update left it
// and changes nothing (no clear, no swap). The logic's own headers declare nothing drawn.
#pragma once

class Actor;
class PlayerShip;
class GameSession;
class TextLabel;

// The outline and marks with the actor's rotation, or its debris while it explodes.
void draw(const Actor& actor);
// The ship's laser in flight and the one fading out, if any.
void drawLaser(const PlayerShip& ship);
// The playing screen: the report or the play, the boundary lines, the reserve, the stars,
// a ship gliding in and the HUD.
void draw(const GameSession& session);
// The label's glyphs through the stroke font, scaled, in its colour.
void draw(const TextLabel& label);
