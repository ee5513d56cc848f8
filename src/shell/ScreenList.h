// The captions of the title and game-over screens.
#pragma once

#include "text/TextLabel.h"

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

// Empties the list, then appends the eight title captions.
void buildTitleScreen();
// Empties the list, then appends the three game-over captions, fading in, with the session's score.
void buildGameOverScreen();
// Deletes every caption, last to first, and empties the list.
void clearScreenList();
// Draws every caption in list order (no clear, no swap).
void drawCaptions();
// x that centres a label of the given width and scale on x = 400.
float centredX(int width, float scale);
