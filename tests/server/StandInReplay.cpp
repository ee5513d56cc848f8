/*
 * Writes a made-up game as one line of text, reads such a line back, and acts as the checker on
 * it. Both the header reader and the check go through parse, so they accept the same lines and
 * refuse the rest with the same sentence. The check then looks at the last word: it may crash,
 * never return, delay or report a divergence, and otherwise the outcome is filled from the line's
 * own numbers.
 */
#include "StandInReplay.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <vector>

namespace zvtest {

// Fields go out in the order parse reads them, parted by single spaces, so a token must be
// non-empty and hold no space. Token "t" with seed 5 and the defaults gives "ZVTEST t 5 7 1000 2
// 3600 60000".
std::string standInReplay(const StandInGame& g) {
    std::ostringstream text;
    text << "ZVTEST " << g.token << ' ' << g.seed << ' ' << g.rules << ' ' << g.score << ' ' << g.stage << ' '
         << g.frames << ' ' << g.playMs;
    if (!g.what.empty())
        text << ' ' << g.what;
    return text.str();
}

namespace {

bool parse(const std::string& replay, StandInGame& g) {
    std::istringstream text(replay);
    std::string magic;
    if (!(text >> magic >> g.token >> g.seed >> g.rules >> g.score >> g.stage >> g.frames >> g.playMs) ||
        magic != "ZVTEST")
        return false;
    // The word is optional: with nothing left to read, it stays empty and the line still parses.
    text >> g.what;
    return true;
}

}  // namespace

std::variant<zvserver::ReplayHeader, zvserver::Refusal> readStandInHeader(const std::string& replay) {
    StandInGame g;
    if (!parse(replay, g)) {
        zvserver::Refusal refusal;
        refusal.sentence = "This is not a replay: wrong magic.";
        return refusal;
    }
    return zvserver::ReplayHeader{g.token, g.seed, g.rules, g.playMs};
}

const zvserver::CheckerProgram checkStandIn{ZV_STANDIN_SERVER};

void checkStandInReplay(const unsigned char* data, std::size_t size, zvserver::CheckOutcome& outcome) {
    StandInGame g;
    if (!parse(std::string(reinterpret_cast<const char*>(data), size), g)) {
        outcome.verdict = zvserver::CheckOutcome::Unplayable;
        std::strcpy(outcome.sentence, "This is not a replay: wrong magic.");
        return;
    }
    if (g.what == "crash") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    // The volatile counter keeps the endless loop from being optimised away.
    if (g.what == "loop")
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
    if (g.what == "hog") {
        // Filling each 64 MiB block with 'x' touches its pages, so the memory is really used and
        // not just reserved.
        std::vector<std::vector<char>> heap;
        for (;;)
            heap.emplace_back(64 * 1024 * 1024, 'x');
    }
    if (g.what.rfind("busy:", 0) == 0) {
        rusage used{};
        // User plus system time of the whole process, in ms; waiting does not advance it, so
        // "busy:200" can take longer than 200 ms by the clock.
        const auto cpuMs = [&] {
            getrusage(RUSAGE_SELF, &used);
            return (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000 + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1000;
        };
        const auto until = cpuMs() + std::stoi(g.what.substr(5));
        while (cpuMs() < until) {
        }
    }
    if (g.what.rfind("sleep:", 0) == 0)
        usleep(static_cast<useconds_t>(std::stoi(g.what.substr(6)) * 1000));
    if (g.what.rfind("hold:", 0) == 0) {
        // The file says the check is under way; the check goes on once the test removes it.
        const std::string path = g.what.substr(5);
        close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
        while (access(path.c_str(), F_OK) == 0)
            usleep(10000);
    }
    if (g.what.rfind("diverge:", 0) == 0 || g.what == "edited") {
        outcome.verdict = zvserver::CheckOutcome::Diverged;
        // "diverge:120" reports frame 120; "edited" reports the game's full frame count.
        outcome.divergedFrame = g.what == "edited" ? g.frames : std::stoll(g.what.substr(8));
        return;
    }
    outcome.verdict = zvserver::CheckOutcome::Verified;
    outcome.score = g.score;
    outcome.stage = g.stage;
    outcome.frames = g.frames;
    outcome.playMs = g.playMs;
    outcome.seed = g.seed;
    outcome.rulesVersion = g.rules;
    std::strncpy(outcome.token, g.token.c_str(), sizeof outcome.token - 1);
}

}  // namespace zvtest
