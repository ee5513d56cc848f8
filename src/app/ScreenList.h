// The captions of the title and game-over screens.
#pragma once

#include "text/TextLabel.h"

#include <cstdint>
#include <memory>
#include <vector>

// The captions of the screen shown outside play, drawn in list order.
class ScreenList {
public:
    ScreenList() = default;
    // Deletes any captions still held, last to first.
    ~ScreenList();
    ScreenList(const ScreenList&) = delete;
    ScreenList& operator=(const ScreenList&) = delete;

    // Empties the list, then appends the eight title captions, and "HIGH SCORE n" below the
    // story lines when a high score is kept (not 0).
    void showTitle(std::uint32_t highScore = 0);
    // Empties the list, then appends the three game-over captions, fading in, with the final
    // score, and "NEW HIGH SCORE" under the score when this game's score was just kept.
    void showGameOver(std::uint32_t score, bool newHighScore = false);
    // Adds the world table's answer for the game just over (one line, below NEW HIGH SCORE
    // and above the prompt), replacing one shown before.
    void showTableVerdict(const char* text);
    // Removes the prompt of either screen ("PRESS ENTER TO PLAY", "PLAY AGAIN Y/N"): a
    // watched replay's keys differ, and it says its own on that line (kPromptY).
    void removePrompt();
    // Deletes every caption, last to first, and empties the list.
    void clear();
    // Advances the captions' fades to `now`.
    void update(std::int64_t now);
    // Draws every caption in list order (no clear, no swap).
    void draw() const;

    std::vector<std::unique_ptr<TextLabel>> labels;

    // One caption's text, scale, line and colour.
    struct Caption;

private:
    // A label centred on x = 400, appended to the list.
    TextLabel& appendCentred(const Caption& caption);
};

// The screens' captions are laid out for the 800-unit-wide window they open in.
constexpr std::int32_t kScreenWidth = 800;
// The window's height as it opens, the field's height where it is scaled to fit (full screen).
constexpr std::int32_t kScreenHeight = 600;
// The line where both screens say which key does what.
constexpr float kPromptY = 200;
