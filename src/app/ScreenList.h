// The captions of the title and game-over screens.
#pragma once

#include "text/TextLabel.h"

#include <cstdint>
#include <memory>
#include <vector>

// Owned captions of the screen shown outside play, drawn in list order.
struct ScreenList {
    ScreenList() = default;
    // Deletes any captions still held (the window closed without a quit key), last to first.
    ~ScreenList();
    ScreenList(const ScreenList&) = delete;
    ScreenList& operator=(const ScreenList&) = delete;

    std::vector<std::unique_ptr<TextLabel>> labels;  // owned; cleared last to first
};

extern ScreenList screenList;

// Empties the list, then appends the eight title captions, and "HIGH SCORE n" below the
// story lines when a high score is kept (not 0).
void buildTitleScreen(std::uint32_t highScore = 0);
// Empties the list, then appends the three game-over captions, fading in, with the session's
// score, and "NEW HIGH SCORE" under the score when this game's score was just kept.
void buildGameOverScreen(bool newHighScore = false);
// Deletes every caption, last to first, and empties the list.
void clearScreenList();
// Draws every caption in list order (no clear, no swap).
void drawCaptions();
// x that centres a label of the given width and scale on x = 400.
float centredX(int width, float scale);
