// The tests' way into a Game's state, to put it in a position that play would take long to
// reach (a score, a screen, a clock): the program itself reaches the game only through its
// calls and the frame's result.
#pragma once

#include "app/Game.h"

struct GameSetUp {
    static GameSession& session(Game& game) { return game.play; }
    static ScreenState& screen(Game& game) { return game.shown; }
    static ScreenList& screens(Game& game) { return game.screenList; }
    static Clock& clock(Game& game) { return game.clock; }
    static Random& random(Game& game) { return game.random; }
    static GameOptions& options(Game& game) { return game.options; }
};
