// Writes the fuzzer's seed corpus into the folder given: a few valid replays, from the
// smallest to a minute of realistic play.
#include "replay/ReplayWriter.h"

#include "../tests/support/SyntheticReplay.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    // The folder has to exist already, since the file stream below creates files but no
    // directories.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    using replay::Input;
    replay::Replay tiny;
    tiny.rulesVersion = kOldestRulesVersion;  // format 1; the synthetic games are the current format
    tiny.gameVersion = "1.0.0";
    tiny.seed = 42;
    // The length is given by hand: two control bytes and the five letters of the word make 7.
    tiny.token = std::string("\x01\x02token", 7);
    // Three short frames that between them hold key, special key, resize and hidden inputs, so
    // mutations start from several kinds of record. The 150 in the last checkpoint is the final
    // score set below.
    tiny.frames = {{16, {{Input::Kind::SpecialDown, 102, 0}, {Input::Kind::Key, ' ', 0}}},
                   {17, {{Input::Kind::Resize, 1024, 768}, {Input::Kind::Hidden, 0, 0}}},
                   {16, {{Input::Kind::SpecialUp, 102, 0}}}};
    tiny.checkpoints = {{1, 0, 1}, {3, 150, 2}};
    tiny.finalScore = 150;
    tiny.finalStage = 1;
    // Only the rules version is set, so this replay has no frames added to it.
    replay::Replay none;
    none.rulesVersion = kRulesVersion;
    const struct {
        const char* name;
        replay::Replay game;
    } seeds[] = {{"none", none}, {"tiny", tiny}, {"seconds-3", synthetic::game(3, 1)},
                 {"seconds-10", synthetic::game(10, 2)}, {"minute", synthetic::game(60, 3)}};
    for (const auto& seed : seeds) {
        const std::vector<std::uint8_t> bytes = replay::encode(seed.game);
        const std::string path = std::string(argv[1]) + "/" + seed.name + ".zvr";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // One test covers a failed open too: writing to a stream that did not open leaves it
        // failed. The first failure ends the run, and files written before it stay.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
