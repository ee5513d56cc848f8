// Plays the game with no window, clock or sound, through the same Game a player's frames run:
//
//   zolga-replaybot record FILE [SEED] [MINUTES] [TOKEN]
//       a simple bot of ours plays one game (steering under the lowest alien and firing,
//       answering the stage report) until game over or MINUTES of play (default 60), then
//       quits; the game's replay is written to FILE, carrying a score server's TOKEN when
//       one is given. The shipped demo is made so.
//   zolga-replaybot last FILE [SEED] [MINUTES] [TOKEN]
//       the same bot, looking ahead before each move and dodging whatever would hit its
//       ship, plays one game until game over or MINUTES of play (default 10). It lasts ten
//       minutes: the score server's benchmark submits such games.
//   zolga-replaybot live FILE [SEED] [MINUTES]
//       the same looking-ahead bot in a game keyed as a live game is: keys of a stand-in
//       server's secret, each revealed only as play reaches the epoch before it (through
//       epoch k+1 while epoch k is played). Its forked copies know only what was revealed
//       and play the epochs past it with keys derived from the seed, a guess: what lookahead
//       is left to a bot that plays live.
//   zolga-replaybot again FROM FILE TOKEN
//       plays the game recorded in FROM again, input for input, as a live game carrying
//       TOKEN, and writes its replay to FILE: the same game for another token.
//   zolga-replaybot longest FILE [SEED] [TOKEN]
//       the longest game a replay holds at the highest frame rate it allows: a game
//       started, paused at once and left paused at 240 frames a second (five steps of 4 ms,
//       one of 5) until one more frame would pass the reader's limits, then quit.
//   zolga-replaybot bench [GAMES]
//       the verifier's time a minute of play (and for ten minutes) and the bytes a minute,
//       over the bot's games of seeds 1..GAMES (default 20).
//   zolga-replaybot random FILE [SEED] [MINUTES]
//       one game of the soak's random input (below) until game over or MINUTES of play
//       (default 10); its replay is written to FILE.
//   zolga-replaybot checkpoints FILE
//       verifies FILE and lists every checkpoint the game computed and its end, as the
//       page's build does under Node (zolga-verify.js), so the two can be compared as text.
//   zolga-replaybot time FILE [ROUNDS]
//       the verifier's time for FILE, the mean of ROUNDS (default 5).
//   zolga-replaybot soak STAGES [SEED]
//       games of random input (arrows, fire, pause, Enter, resizes, a hidden window) until
//       STAGES stages have been played; each game's replay is verified. Prints the stages
//       a second; exit 1 when a replay does not verify.
#include "app/Game.h"
#include "app/ReplayPlayer.h"
#include "app/Verify.h"
#include "actors/Alien.h"
#include "actors/AlienMissile.h"
#include "actors/PlayerShip.h"
#include "replay/ReplayReader.h"
#include "rules/EpochKey.h"
#include "rules/Random.h"
#include "sound/SoundSink.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr std::uint32_t kFrameMs[3] = {17, 16, 17};

struct Driver {
    Silence silence;
    std::unique_ptr<Game> game;
    std::uint32_t toolkitMs = 1000;
    std::int32_t width = 800, height = 600;
    std::uint64_t frames = 0;

    explicit Driver(std::uint64_t seed) : game(std::make_unique<Game>(silence, GameOptions{seed, PlayedBy::Tool})) {}
    void frame() {
        toolkitMs += kFrameMs[frames++ % 3];
        game->update({toolkitMs, width, height});
    }
    bool playing() const { return game->inGame(); }
};

// Presses or lets go of the arrows so that exactly these are held.
void holdArrows(Game& game, bool left, bool right) {
    const bool heldLeft = game.session().arrowKeys & KeyLeft, heldRight = game.session().arrowKeys & KeyRight;
    if (left != heldLeft) game.recordSpecial(keys::Left, left ? KeyAction::Press : KeyAction::Release);
    if (right != heldRight) game.recordSpecial(keys::Right, right ? KeyAction::Press : KeyAction::Release);
}

// Under the lowest alien, firing when near it; Enter at the stage report.
void botInput(Game& game, std::uint64_t frame) {
    const GameSession& s = game.session();
    if (s.stageReportShown) {
        if (frame % 30 == 0) game.recordKey('\r');
        return;
    }
    if (!s.playerShip || s.aliens.empty()) return;
    const Alien* target = nullptr;
    for (const auto& alien : s.aliens)
        if (!alien->exploding && (!target || alien->y < target->y)) target = alien.get();
    if (!target) return;
    float dx = target->x - s.playerShip->x;
    // Out from under a missile or a diving alien close above, before anything else.
    const auto danger = [&](const Actor& a) {
        return !a.exploding && a.y > s.playerShip->y && a.y < s.playerShip->y + 160 &&
               a.x > s.playerShip->x - 40 && a.x < s.playerShip->x + 40;
    };
    for (const auto& missile : s.missiles)
        if (danger(*missile)) dx = missile->x > s.playerShip->x ? -100.0f : 100.0f;
    for (const auto& alien : s.aliens)
        if (alien->attacking && danger(*alien)) dx = alien->x > s.playerShip->x ? -100.0f : 100.0f;
    const bool left = dx < -8, right = dx > 8;
    holdArrows(game, left, right);
    if (!left && !right && frame % 4 == 0) game.recordKey(' ');
}

// One game of the bot's, to its end or `minutes` of play.
std::vector<std::uint8_t> botGame(std::uint64_t minutes, Driver& d) {
    d.game->recordKey('\r');
    d.frame();
    while (d.playing()) {
        if (d.game->gamePlayMs() >= minutes * 60000) d.game->recordKey('q');
        botInput(*d.game, d.frames);
        d.frame();
    }
    return d.game->lastReplay();
}

int save(const std::string& path, const Driver& d) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(d.game->lastReplay().data()), static_cast<std::streamsize>(d.game->lastReplay().size()));
    if (!out.flush()) {
        std::fprintf(stderr, "zolga-replaybot: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("score %u stage %u frames %llu, %zu bytes, %llu ms of play\n", d.game->session().score,
                d.game->session().level, static_cast<unsigned long long>(d.game->gameFrames()),
                d.game->lastReplay().size(), static_cast<unsigned long long>(d.game->gamePlayMs()));
    return 0;
}

int record(const std::string& path, std::uint64_t seed, std::uint64_t minutes, const std::string& token) {
    Driver d(seed);
    d.game->nextGame(d.game->nextSeed(), token);
    botGame(minutes, d);
    return save(path, d);
}

// --- The bot that lasts: before each stretch of play it looks ahead in a forked copy of
// itself, which plays exactly what would follow (the game is deterministic), and takes
// another way when its aim would lose the ship within the horizon. Only the bot looks
// ahead: the game it records is played once, frame by frame, like any other.

enum class Plan { Aim, Still, Left, Right, LeftThenAim, RightThenAim };
constexpr Plan kOtherPlans[] = {Plan::LeftThenAim, Plan::RightThenAim, Plan::Still, Plan::Left, Plan::Right};
constexpr int kHorizonFrames = 150;  // 2.5 s: longer than a dive or a missile's fall takes
constexpr int kPlanFrames = 5;       // frames a plan is followed before the next look ahead
constexpr int kSidestepFrames = 20;

bool shipLost(const Game& game) {
    const GameSession& s = game.session();
    return s.playerDestroyed || !s.playerShip || s.playerShip->exploding;
}

// Step `step` of `plan`: the arrows held and the fire pressed in this frame.
void follow(Plan plan, int step, Game& game, std::uint64_t frame) {
    if (plan == Plan::LeftThenAim || plan == Plan::RightThenAim) {
        if (step >= kSidestepFrames) plan = Plan::Aim;
        else plan = plan == Plan::LeftThenAim ? Plan::Left : Plan::Right;
    }
    if (plan == Plan::Aim) return botInput(game, frame);
    holdArrows(game, plan == Plan::Left, plan == Plan::Right);
    if (frame % 4 == 0) game.recordKey(' ');
}

// The frames the ship lasts (kHorizonFrames when it outlives the horizon) if `plan` is
// followed from here on, played in a forked copy of this process.
int lasts(Driver& d, Plan plan) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("zolga-replaybot: fork");
        std::exit(1);
    }
    if (child == 0) {
        for (int step = 0; step < kHorizonFrames; ++step) {
            follow(plan, step, *d.game, d.frames);
            d.frame();
            if (!d.playing() || shipLost(*d.game)) _exit(step);
        }
        _exit(kHorizonFrames);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
}

Plan choosePlan(Driver& d) {
    const GameSession& s = d.game->session();
    if (shipLost(*d.game) || s.stageReportShown || s.shipEntering) return Plan::Aim;
    Plan best = Plan::Aim;
    int bestLasts = lasts(d, best);
    for (std::size_t i = 0; i < std::size(kOtherPlans) && bestLasts < kHorizonFrames; ++i) {
        const int n = lasts(d, kOtherPlans[i]);
        if (n > bestLasts) best = kOtherPlans[i], bestLasts = n;
    }
    return best;
}

// The keys of a live game, as a stand-in server reveals them: epoch e's key is a mix of a
// secret the bot does not hold and e, given once play reaches epoch e-1 (keys through k+1
// while epoch k is played: play time k * 1000 ms sent).
struct Reveal {
    std::uint64_t secret = 0;
    std::uint32_t next = 0;  // the first key not yet revealed

    void upTo(Game& game) {
        const auto due = static_cast<std::uint32_t>(game.gamePlayMs() / kEpochMs + 1);
        for (; next <= due; ++next) game.giveKey(next, localEpochKey(secret, next));
    }
};

// `reveal`: keys revealed as a live game's are (the forks then know only those), or none
// (keys derived from the seed: the whole future known).
int recordLasting(const std::string& path, std::uint64_t seed, std::uint64_t minutes, const std::string& token,
                  std::optional<Reveal> reveal = std::nullopt) {
    Driver d(seed);
    d.game->nextGame(d.game->nextSeed(), token);
    if (reveal) reveal->upTo(*d.game);
    d.game->recordKey('\r');
    d.frame();
    while (d.playing()) {
        const Plan plan = choosePlan(d);
        for (int step = 0; step < kPlanFrames && d.playing(); ++step) {
            if (d.game->gamePlayMs() >= minutes * 60000) d.game->recordKey('q');
            follow(plan, step, *d.game, d.frames);
            if (reveal) reveal->upTo(*d.game);
            d.frame();
        }
    }
    if (reveal && d.game->keyedLocallyFrom()) {
        std::fprintf(stderr, "zolga-replaybot: the game ran past the keys revealed\n");
        return 1;
    }
    return save(path, d);
}

// A recorded game played again live, input for input, as a new game carrying `token`: the
// same play, recorded afresh for another of a score server's tokens.
int recordAgain(const std::string& from, const std::string& path, const std::string& token) {
    const replay::ReadResult read = replay::readFile(from);
    if (!read.ok()) {
        std::fprintf(stderr, "zolga-replaybot: %s: %s\n", from.c_str(), read.message.c_str());
        return 2;
    }
    Driver d(read.replay.seed);
    d.game->nextGame(d.game->nextSeed(), token);
    d.toolkitMs = 0;
    for (const replay::Frame& frame : read.replay.frames) {
        d.toolkitMs += frame.stepMs;
        applyInputs(*d.game, frame, d.width, d.height);
        d.game->update({d.toolkitMs, d.width, d.height});
        d.frames += 1;
    }
    if (d.playing() || d.game->lastReplay().empty()) {
        std::fprintf(stderr, "zolga-replaybot: %s: the game does not end where the replay does\n", from.c_str());
        return 1;
    }
    return save(path, d);
}

void randomInput(Driver& d, Random& dice) {
    Game& game = *d.game;
    const std::uint32_t roll = dice.below(1000);
    if (roll < 40) game.recordSpecial(dice.below(2) ? keys::Left : keys::Right, KeyAction::Press);
    else if (roll < 80) game.recordSpecial(dice.below(2) ? keys::Left : keys::Right, KeyAction::Release);
    else if (roll < 250) game.recordKey(' ');
    else if (roll < 270) game.recordKey('\r');
    else if (roll < 272) game.recordKey('p');
    else if (roll < 273) game.recordWindowHidden();
    else if (roll < 274) {
        d.width = static_cast<std::int32_t>(dice.below(1600));
        d.height = static_cast<std::int32_t>(dice.below(1200));
    } else if (roll < 276) game.recordKey(static_cast<unsigned char>(dice.below(256)));
    // Unpause soon after a pause or a hidden window, so that play goes on.
    if (game.session().paused && dice.below(60) == 0) game.recordKey('p');
}

// One game of random input to its end or `minutes` of play. Random input seldom clears a
// stage: the bot's aim with random keys mixed in does.
void randomGame(Driver& d, Random& dice, std::uint64_t minutes) {
    d.game->recordKey('\r');
    d.frame();
    while (d.playing()) {
        if (d.frames % 2) botInput(*d.game, d.frames);
        randomInput(d, dice);
        if (d.game->gamePlayMs() > minutes * 60000) d.game->recordKey('q');
        d.frame();
    }
}

int recordRandom(const std::string& path, std::uint64_t seed, std::uint64_t minutes) {
    Random dice(seed, 7);
    Driver d(dice.next());
    randomGame(d, dice, minutes);
    return save(path, d);
}

int soak(std::uint64_t stages, std::uint64_t seed) {
    Random dice(seed, 7);
    std::uint64_t played = 0, games = 0, frames = 0;
    const auto start = std::chrono::steady_clock::now();
    while (played < stages) {
        Driver d(dice.next());
        randomGame(d, dice, 30);
        played += d.game->session().level;
        frames += d.frames;
        games += 1;
        const VerifyResult result = verifyBytes(d.game->lastReplay().data(), d.game->lastReplay().size());
        if (result.status != VerifyResult::Status::Agrees) {
            std::fprintf(stderr, "zolga-replaybot: game %llu (seed %llu) does not verify: %s%llu\n",
                         static_cast<unsigned long long>(games), static_cast<unsigned long long>(result.seed),
                         result.refusal.empty() ? "diverged at frame " : result.refusal.c_str(),
                         static_cast<unsigned long long>(result.divergedAt));
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu stages in %llu games (%llu frames, each game verified) in %.2f s: %.1f stages a second\n",
                static_cast<unsigned long long>(played), static_cast<unsigned long long>(games),
                static_cast<unsigned long long>(frames), seconds, static_cast<double>(played) / seconds);
    return 0;
}

int recordLongest(const std::string& path, std::uint64_t seed, const std::string& token) {
    constexpr std::uint32_t kSteps[6] = {4, 4, 4, 4, 4, 5};  // 240 frames a second
    Driver d(seed);
    d.game->nextGame(d.game->nextSeed(), token);
    d.game->recordKey('\r');
    d.frame();
    d.game->recordKey('p');
    std::uint64_t n = 0;
    while (d.playing()) {
        // The quit's own frame and the end must still fit.
        if (d.game->gameFrames() + 2 >= replay::kMaxFrames || d.game->gamePlayMs() + 2 * 5 > replay::kMaxPlayMs)
            d.game->recordKey('q');
        d.toolkitMs += kSteps[n++ % 6];
        d.game->update({d.toolkitMs, d.width, d.height});
    }
    if (d.game->lastReplay().empty()) {
        std::fputs("zolga-replaybot: the game kept no replay\n", stderr);
        return 1;
    }
    return save(path, d);
}

// The verifier's speed and the file's size on the bot's games: ms to verify a minute of
// play, ten minutes at that rate, and bytes a minute.
int bench(std::uint64_t games) {
    double verifySeconds = 0, playMinutes = 0, bytes = 0;
    for (std::uint64_t seed = 1; seed <= games; ++seed) {
        Driver d(seed);
        const std::vector<std::uint8_t> file = botGame(60, d);
        constexpr int kRounds = 5;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i)
            if (verifyBytes(file.data(), file.size()).status != VerifyResult::Status::Agrees) return 1;
        verifySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
        playMinutes += static_cast<double>(d.game->gamePlayMs()) / 60000.0;
        bytes += static_cast<double>(file.size());
    }
    std::printf("%llu bot games, %.1f minutes of play: verify %.2f ms a minute of play (%.3f s for ten "
                "minutes), %.0f bytes a minute\n",
                static_cast<unsigned long long>(games), playMinutes, 1000.0 * verifySeconds / playMinutes,
                10.0 * verifySeconds / playMinutes, bytes / playMinutes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 || (argc == 2 && std::string(argv[1]) == "bench") ? argv[1] : "";
    const auto number = [&](int i, std::uint64_t otherwise) {
        return argc > i ? std::strtoull(argv[i], nullptr, 10) : otherwise;
    };
    if (mode == "record") return record(argv[2], number(3, 1), number(4, 60), argc > 5 ? argv[5] : "");
    if (mode == "last") return recordLasting(argv[2], number(3, 1), number(4, 10), argc > 5 ? argv[5] : "");
    if (mode == "live")
        return recordLasting(argv[2], number(3, 1), number(4, 10), "", Reveal{0x5ec2e7u ^ (number(3, 1) << 20), 0});
    if (mode == "again" && argc == 5) return recordAgain(argv[2], argv[3], argv[4]);
    if (mode == "longest") return recordLongest(argv[2], number(3, 1), argc > 4 ? argv[4] : "");
    if (mode == "bench") return bench(number(2, 20));
    if (mode == "random") return recordRandom(argv[2], number(3, 1), number(4, 10));
    if (mode == "checkpoints" && argc == 3) return runVerify(argv[2], true);
    if (mode == "time") return runVerifyTiming(argv[2], static_cast<int>(number(3, 5)));
    if (mode == "soak") return soak(number(2, 1000), number(3, 1));
    std::fputs("usage: zolga-replaybot record FILE [SEED] [MINUTES] [TOKEN]\n"
               "       zolga-replaybot last FILE [SEED] [MINUTES] [TOKEN]\n       zolga-replaybot live FILE [SEED] [MINUTES]\n"
               "       zolga-replaybot again FROM FILE TOKEN\n"
               "       zolga-replaybot random FILE [SEED] [MINUTES]\n"
               "       zolga-replaybot checkpoints FILE\n       zolga-replaybot time FILE [ROUNDS]\n"
               "       zolga-replaybot longest FILE [SEED] [TOKEN]\n"
               "       zolga-replaybot bench [GAMES]\n       zolga-replaybot soak STAGES [SEED]\n",
               stderr);
    return 2;
}
