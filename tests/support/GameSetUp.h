// The tests' way into a Game's state, to put it in a position that play would take long to
// reach (a score, a screen, a time): the program itself reaches the game only through its
// calls and the frame's result.
#pragma once

#include "app/Game.h"

struct GameSetUp {
    static GameSession& session(Game& game) { return game.play; }
    static ScreenState& screen(Game& game) { return game.shown; }
    static ScreenList& screens(Game& game) { return game.screenList; }
    // The game's time as when it opened: its clock not read yet, no frame before the next.
    static void restartTime(Game& game) {
        game.clock = Clock{};
        game.current = Frame{};
    }
    // The frame the game played last, whose time the next one's step is measured from.
    static Frame& lastFrame(Game& game) { return game.current; }
    // The frame the game starts at this input, as its update does: the one time it reads.
    static const Frame& frameAt(Game& game, const FrameInput& input) { return game.frameFor(input); }
    static Random& random(Game& game) { return game.random; }
    static GameOptions& options(Game& game) { return game.options; }
};
