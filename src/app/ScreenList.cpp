// The title and game-over screens: nothing but captions.
#include "app/ScreenList.h"

#include "session/OwnedList.h"

#include <algorithm>
#include <cstdio>

struct ScreenList::Caption {
    const char* text;
    float scale;
    float y;
    std::uint8_t red, green, blue;
};

namespace {

using Caption = ScreenList::Caption;

constexpr Caption kTitleCaptions[] = {
    {":ZOLGA VIRADE:", 2.0f, 400, 0, 255, 255},
    {"THE ONLY THING BETWEEN THOUSANDS AND THOUSANDS", 0.75f, 360, 0, 128, 255},
    {"OF INVADING ZOLGAS AND HUMANITY", 0.75f, 330, 0, 128, 255},
    {"IS YOUR SPACESHIP", 0.75f, 300, 0, 128, 255},
    {"PRESS ENTER TO PLAY", 0.75f, kPromptY, 255, 128, 0},
};

// The encircled-C mark: a small "C" inside an "O", just left of the credit line.
constexpr float kCreditX = 25, kCreditY = 10, kCreditScale = 0.75f;
constexpr char kCreditText[] = "2026 ZOLGA VIRADE DEVELOPERS";

// The kept high score on the title, in the free band between the story's last line (from
// y 300 up) and the prompt (up to y 221); "NEW HIGH SCORE" between the final score (from
// y 350 up) and the prompt to play again (up to y 221). Green, as the final score.
constexpr float kHighScoreY = 250;
constexpr float kNewHighScoreY = 290;
// The world table's answer, in the band between NEW HIGH SCORE (from y 290 up) and the
// prompt (up to y 221); cyan, as the title's name.
constexpr float kTableVerdictY = 250;

constexpr float kGameOverFade = 0.15f;  // colour units per millisecond

}  // namespace

TextLabel& ScreenList::appendCentred(const Caption& c) {
    auto label = std::make_unique<TextLabel>(c.text, 0.0f, c.y, c.scale, c.red, c.green, c.blue);
    label->setPosition(centredX(*label, kScreenWidth), c.y);
    labels.push_back(std::move(label));
    return *labels.back();
}

ScreenList::~ScreenList() { clear(); }

void ScreenList::clear() { clearOwned(labels); }

void ScreenList::showTitle(std::uint32_t highScore) {
    clear();
    for (const Caption& c : kTitleCaptions) appendCentred(c);
    auto& list = labels;
    // The diamond "O" (14.4 x 23.4 units) and the small "C" (5.6 x 9.1) share the centre (11.2, 19.7),
    // level with the middle of the credit line.
    list.push_back(std::make_unique<TextLabel>("O", 4, 8, 0.9f, 255, 255, 255));
    list.push_back(std::make_unique<TextLabel>("C", 8.4f, 15.15f, 0.35f, 255, 255, 255));
    list.push_back(std::make_unique<TextLabel>(kCreditText, kCreditX, kCreditY, kCreditScale, 255, 255, 255));
    if (highScore > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "HIGH SCORE %u", static_cast<unsigned>(highScore));
        appendCentred({text, 0.75f, kHighScoreY, 0, 255, 0});
    }
}

void ScreenList::showGameOver(std::uint32_t score, bool newHighScore) {
    clear();
    char finalScore[50];
    std::snprintf(finalScore, sizeof finalScore, "FINAL SCORE: %u", static_cast<unsigned>(score));
    const Caption captions[] = {
        {"GAME OVER", 2.5f, 400, 0, 128, 255},
        {finalScore, 1.0f, 350, 0, 255, 0},
        {"PLAY AGAIN Y/N", 0.75f, kPromptY, 255, 128, 0},
    };
    for (const Caption& c : captions) appendCentred(c).fadeIn(kGameOverFade);
    if (newHighScore) appendCentred({"NEW HIGH SCORE", 0.75f, kNewHighScoreY, 0, 255, 0}).fadeIn(kGameOverFade);
}

void ScreenList::showTableVerdict(const char* text) {
    labels.erase(std::remove_if(labels.begin(), labels.end(),
                                [](const auto& label) { return label->y == kTableVerdictY; }),
                 labels.end());
    appendCentred({text, 0.75f, kTableVerdictY, 0, 255, 255});
}

void ScreenList::removePrompt() {
    labels.erase(std::remove_if(labels.begin(), labels.end(), [](const auto& label) { return label->y == kPromptY; }),
                 labels.end());
}

void ScreenList::update(std::int64_t now) {
    for (const auto& label : labels) label->update(now);
}
