// The head-up captions, bonus ships, the stage report and the step to the next level.
#include "session/GameSession.h"

#include "actors/PlayerShip.h"
#include "sound/SoundSink.h"
#include "text/TextLabel.h"

#include <algorithm>
#include <cstdio>

namespace {

// Turns the session's counters into captions and carries play from one stage to the next.
// showStageReport runs when updatePlay finds no aliens left; it pays the accuracy bonus and raises
// stageReportShown, which holds updatePlay back until Enter calls nextLevel. updateScoreLabel has
// to follow a change of score, because it also checks the score against the next bonus mark and
// hands out the reserve ship.
constexpr std::uint32_t kBonusStep = 15000;
constexpr std::uint8_t kReportRed = 255, kReportGreen = 255, kReportBlue = 0;

// A caption centred across a window this wide.
std::unique_ptr<TextLabel> centredLabel(std::int32_t windowWidth, const char* text, float y, std::uint8_t red,
                                        std::uint8_t green, std::uint8_t blue) {
    auto label = std::make_unique<TextLabel>(text, 0.0f, y, 1.0f, red, green, blue);
    // The label is built at x 0 first because its centred x is worked out from the finished label.
    label->setPosition(centredX(*label, windowWidth), y);
    return label;
}

std::unique_ptr<TextLabel> reportLine(const char* text, float y) {
    return std::make_unique<TextLabel>(text, 200.0f, y, 1.0f, kReportRed, kReportGreen, kReportBlue);
}

// Percent of shots that destroyed an alien, 0..100: 0 when nothing was destroyed, and
// never above 100 even when a shot of the previous stage scored in this one.
std::uint32_t accuracyPercent(std::uint32_t destroyed, std::uint32_t shots) {
    if (destroyed == 0) return 0;
    // Dividing by the larger count caps the quotient at 1, and that count is above 0 here because
    // destroyed is. 30 kills from 40 shots give 75; 2 from 3 give 66, as the cast drops the
    // fraction.
    const double quotient = static_cast<double>(destroyed) / static_cast<double>(std::max(shots, destroyed));
    return static_cast<std::uint32_t>(quotient * 100.0);
}

}  // namespace

void GameSession::updateScoreLabel() {
    if (!scoreLabel) return;
    char text[16];  // room for every 32-bit score
    std::snprintf(text, sizeof text, "%09u", static_cast<unsigned>(score));
    scoreLabel->setText(text);

    // The score must pass the mark, not just reach it: 15000 earns nothing, 15010 earns a ship and
    // moves the mark to 30000. One call awards at most one ship.
    if (nextBonusScore < score) {
        appendReserveShip();
        nextBonusScore += kBonusStep;
        frame.sound->play(SoundId::BonusLife, Playback::Once);
    }
}

void GameSession::updateLevelLabel() {
    if (!levelLabel) return;
    char text[16];
    std::snprintf(text, sizeof text, "LEVEL %d", static_cast<int>(frame.level));
    levelLabel->setText(text);
    // The new text must be set by now, since x depends on its width.
    levelLabel->setPosition(static_cast<float>(frame.windowWidth - scaledWidth(*levelLabel) - 10),
                            hudBaseline());
}

float GameSession::hudGapMiddle() const {
    const float scoreRight = scoreLabel->x + static_cast<float>(scaledWidth(*scoreLabel));
    return (scoreRight + levelLabel->x) / 2;
}

void GameSession::showStageReport() {
    const std::uint32_t accuracy = accuracyPercent(enemiesDestroyed, shotsFired);
    // 75 percent pays 750 and 99 pays 990, but a full 100 pays 5000.
    const std::uint32_t bonus = accuracy == 100 ? 5000 : accuracy * 10;

    clearOwned(reportLabels);
    char text[128];
    std::snprintf(text, sizeof text, "STAGE %d COMPLETED", static_cast<int>(frame.level));
    reportLabels.push_back(centredLabel(frame.windowWidth, text, 500.0f, kReportRed, kReportGreen, kReportBlue));
    std::snprintf(text, sizeof text, "SHOTS FIRED: %u", static_cast<unsigned>(shotsFired));
    reportLabels.push_back(reportLine(text, 450.0f));
    std::snprintf(text, sizeof text, "ENEMIES DESTROYED: %u", static_cast<unsigned>(enemiesDestroyed));
    reportLabels.push_back(reportLine(text, 410.0f));
    std::snprintf(text, sizeof text, "ACCURACY: %u%%", static_cast<unsigned>(accuracy));
    reportLabels.push_back(reportLine(text, 370.0f));
    std::snprintf(text, sizeof text, "BONUS: %u", static_cast<unsigned>(bonus));
    reportLabels.push_back(reportLine(text, 330.0f));
    reportLabels.push_back(centredLabel(frame.windowWidth, "PRESS ENTER TO CONTINUE", 270.0f, 255, 128, 0));

    // Added before the caption is reprinted, so the bonus shows at once and can itself earn a
    // ship.
    addScore(bonus);
    stageReportShown = true;
    updateScoreLabel();
    frame.sound->play(SoundId::EndOfStage, Playback::Once);
}

void GameSession::nextLevel() {
    shotsFired = 0;
    enemiesDestroyed = 0;
    frame.level = static_cast<std::uint8_t>(frame.level + 1);
    updateLevelLabel();
    buildFormation();
    startWave();
    if (playerShip) playerShip->setPosition(static_cast<float>(shipHomeX(*playerShip)), static_cast<float>(frame.bottomY));
}
