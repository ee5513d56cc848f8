#include "app/Demo.h"

#include "platform/Platform.h"
#include "replay/ReplayReader.h"
#include "session/GameSession.h"

#include <utility>

namespace {

// Whether the replay's game plays true for as long as a demo shows it: every checkpoint
// in that stretch, and the end when it falls in it, agree.
bool playsTrue(const replay::Replay& replay) {
    Silence silence;
    auto game = std::make_unique<Game>(silence, GameOptions{replay.seed, PlayedBy::Replay});
    ReplayPlayer player(*game, replay);
    while (!player.finished() && player.toolkitMs < kDemoLongestMs) player.step();
    return !player.diverged();
}

// Takes `read` as the demo when it reads and plays true; true when it did.
bool take(replay::ReadResult& read, DemoChoice& choice) {
    if (!read.ok() || !playsTrue(read.replay)) return false;
    choice.ok = true;
    choice.replay = std::move(read.replay);
    return true;
}

}  // namespace

DemoChoice chooseDemo(const std::vector<std::uint8_t>& best, const std::string& shippedPath) {
    DemoChoice choice;
    if (!best.empty()) {
        replay::ReadResult read = replay::decode(best.data(), best.size());
        if (take(read, choice)) return choice;
        choice.complaint = "the best game's replay does not play for the demo (" +
                           (read.ok() ? std::string("it diverges under these rules") : read.message) +
                           ")";
    }
    const std::vector<std::uint8_t>* carried = platform::shippedDemo();
    replay::ReadResult shipped =
        carried ? replay::decode(carried->data(), carried->size()) : replay::readFile(shippedPath);
    if (take(shipped, choice)) return choice;
    if (!choice.complaint.empty()) choice.complaint += "; ";
    choice.complaint += "no demo: " + shippedPath + (shipped.ok() ? " diverges under these rules" : ": " + shipped.message);
    return choice;
}

Demo::Demo(replay::Replay replay, std::int64_t now)
    : recorded(std::move(replay)),
      game(std::make_unique<Game>(silence, GameOptions{recorded.seed, PlayedBy::Replay})),
      caption("DEMO", 0, 0, 1.0f, 255, 128, 0),
      player(*game, recorded),
      startMs(now),
      lastMs(now) {}

bool Demo::advance(std::int64_t now) {
    if (now - startMs >= kDemoLongestMs) return false;
    dueMs += static_cast<std::uint64_t>(now - lastMs);
    lastMs = now;
    player.playDue(dueMs);
    // In the band above the field, centred between the score and the level: nothing else
    // is drawn there.
    const GameSession& s = game->session();
    const float scoreRight = s.scoreLabel->x + static_cast<float>(scaledWidth(*s.scoreLabel));
    const float middle = (scoreRight + s.levelLabel->x) / 2;
    caption.setPosition(middle - static_cast<float>(scaledWidth(caption)) / 2, static_cast<float>(s.topY + 10));
    return !player.finished();
}
