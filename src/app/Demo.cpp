#include "app/Demo.h"

#include "platform/Platform.h"
#include "replay/ReplayReader.h"
#include "session/GameSession.h"

#include <cstdio>
#include <utility>

namespace {

// Frames a turn of the test plays: a few milliseconds of work.
constexpr int kTrialFramesATurn = 600;

}  // namespace

// A replay's game played for as long as a demo shows it: it plays true when every
// checkpoint in that stretch, and the end when it falls in it, agree.
struct DemoChooser::Trial {
    explicit Trial(replay::ReadResult read)
        : read(std::move(read)),
          game(std::make_unique<Game>(silence, playbackOptions(this->read.replay))),
          player(*game, this->read.replay) {}

    replay::ReadResult read;
    Silence silence;
    std::unique_ptr<Game> game;
    ReplayPlayer player;
};

DemoChooser::DemoChooser(std::vector<std::uint8_t> best, std::string shippedPath)
    : best(std::move(best)), shippedPath(std::move(shippedPath)) {
    if (this->best.empty()) next = 1;
}

DemoChooser::~DemoChooser() = default;

// The replay in line (`next` before it moved on) passed over, and why: the reader's reason,
// or none when it read but diverged.
void DemoChooser::passOver(const std::string& reason) {
    const std::string why = reason.empty() ? "it diverges under these rules" : reason;
    if (next == 1) {
        chosen.complaint = "the best game's replay does not play for the demo (" + why + ")";
        return;
    }
    if (!chosen.complaint.empty()) chosen.complaint += "; ";
    chosen.complaint += "no demo: " + shippedPath + (reason.empty() ? " diverges under these rules" : ": " + reason);
}

bool DemoChooser::tryNext() {
    trial.reset();
    while (next < 2) {
        replay::ReadResult read;
        if (next++ == 0) {
            read = replay::decode(best.data(), best.size());
        } else {
            const std::vector<std::uint8_t>* carried = platform::shippedDemo();
            read = carried ? replay::decode(carried->data(), carried->size()) : replay::readFile(shippedPath);
        }
        if (read.ok()) return trial = std::make_unique<Trial>(std::move(read)), true;
        passOver(read.message);
    }
    return false;
}

bool DemoChooser::step() {
    if (!trial && !tryNext()) return false;
    ReplayPlayer& player = trial->player;
    for (int i = 0; i < kTrialFramesATurn && !player.finished() && player.toolkitMs < kDemoLongestMs; ++i)
        player.step();
    if (!player.finished() && player.toolkitMs < kDemoLongestMs) return true;
    if (!player.diverged()) {
        chosen.ok = true;
        chosen.replay = std::move(trial->read.replay);
        trial.reset();
        return false;
    }
    // Diverged: said, and the next in line is tried.
    passOver("");
    trial.reset();
    return next < 2;
}

namespace {

// The one choice under way: inTurns takes a plain function.
struct Choosing {
    Game* game = nullptr;
    std::unique_ptr<DemoChooser> chooser;
};
Choosing choosing;

bool chooseATurn() {
    if (choosing.chooser->step()) return true;
    DemoChoice& choice = choosing.chooser->choice();
    if (!choice.complaint.empty()) std::fprintf(stderr, "zolga-virade: %s\n", choice.complaint.c_str());
    choosing.game->offerDemo(choice.ok ? std::optional<replay::Replay>(std::move(choice.replay)) : std::nullopt);
    choosing.chooser.reset();
    return false;
}

}  // namespace

void chooseDemoInTurns(Game& game, const std::string& shippedPath) {
    choosing.game = &game;
    choosing.chooser = std::make_unique<DemoChooser>(platform::keptReplay(true), shippedPath);
    platform::inTurns(chooseATurn);
}

DemoSchedule::DemoSchedule() = default;

DemoSchedule::~DemoSchedule() = default;

void DemoSchedule::offer(std::optional<replay::Replay> offered) { replay = std::move(offered); }

DemoSchedule::Step DemoSchedule::update(std::int64_t now, bool on) {
    if (demo) {
        if (demo->advance(now)) return Step::Showing;
        demo.reset();
        idleSince = now;
        return Step::Ended;
    }
    if (!on) return Step::Title;
    if (!idleSince) idleSince = now;
    if (now - *idleSince < kDemoIdleMs) return Step::Title;
    idleSince = now;  // with no demo to play, the title waits as long again
    if (!replay) return Step::Title;
    demo = std::make_unique<Demo>(*replay, now);
    demo->advance(now);
    return Step::Started;
}

bool DemoSchedule::pressed(std::int64_t now) {
    idleSince = now;
    if (!demo) return false;
    demo.reset();
    return true;
}

void DemoSchedule::reset() {
    demo.reset();
    idleSince.reset();
}

Demo::Demo(replay::Replay replay, std::int64_t now)
    : recorded(std::move(replay)),
      game(std::make_unique<Game>(silence, playbackOptions(recorded))),
      caption("DEMO", 0, 0, 1.0f, 255, 128, 0),
      player(*game, recorded),
      startMs(now) {}

bool Demo::advance(std::int64_t now) {
    if (now - startMs >= kDemoLongestMs) return false;
    const ReplayFrame frame = driver.replayAt(now, player);
    // In the band above the field, centred between the score and the level: nothing else
    // is drawn there.
    const GameSession& s = game->session();
    caption.setPosition(s.hudGapMiddle() - static_cast<float>(scaledWidth(caption)) / 2, s.hudBaseline());
    return !frame.finished;
}
