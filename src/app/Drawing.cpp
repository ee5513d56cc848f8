// The drawing of the app's objects, apart from the rest of them: a program that only
// checks replays (the score server) links the game object without this file, and with it
// without the drawing library and GL.
#include "app/Demo.h"
#include "app/Game.h"
#include "app/ScreenList.h"
#include "draw/Draw.h"
#include "text/TextLabel.h"

void Game::draw() const {
    if (const Demo* demo = demoSchedule.showing())
        demo->draw();
    else if (shown == ScreenState::Playing)
        ::draw(play);
    else
        screenList.draw();
}

void ScreenList::draw() const {
    for (const auto& label : labels) ::draw(*label);
}

void Demo::draw() const {
    if (game->screen() != ScreenState::Playing) return;  // before its first frame
    game->draw();
    ::draw(caption);
}
