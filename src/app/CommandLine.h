// The game's own command-line options, read before the toolkit sees the rest.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Play, Help, Version, Verify, Replay, Error };

    Action action = Action::Play;
    bool fullScreen = false;  // --fullscreen, -f
    bool sound = true;        // false with --no-sound: the audio device is never opened
    bool demo = true;         // false with --no-demo: the title never plays its demo
    std::string replayPath;   // --verify FILE, --replay FILE, or a bare FILE.zvr (watched)
    // --server URL --name NAME: the world table a game's score goes to, under that name
    // (both given, or neither: nothing leaves the machine then).
    std::string tableUrl;
    std::string tableName;
    std::string error;        // the two lines for stderr when action is Error
    // argv[0] and the toolkit's own X options (-display NAME, -geometry WxH+X+Y, -iconic,
    // -sync, -direct, -indirect, -gldebug), in their order, for glutInit.
    std::vector<char*> toolkitArgs;
};

// Reads argv: our options, the toolkit's options handed on, anything else an error.
CommandLine parseCommandLine(int argc, char** argv);

// The usage printed by --help: every option and the keys.
const char* usageText();
// "zolga-virade 1.0.0", the version of this build.
const char* versionText();
