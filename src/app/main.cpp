// Zolga Virade: reads its options, opens the window, starts the sounds and hands control to GLUT.
#include "app/CommandLine.h"
#include "app/Demo.h"
#include "app/Game.h"
#include "app/Shell.h"
#include "app/Verify.h"
#include "app/Watch.h"
#include "replay/ReplayReader.h"
#include "platform/Platform.h"
#include "sound/SoundBank.h"

#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    CommandLine options = parseCommandLine(argc, argv);
    switch (options.action) {
        case CommandLine::Action::Help:
            std::fputs(usageText(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::fputs(versionText(), stdout);
            return 0;
        case CommandLine::Action::Error:
            std::fputs(options.error.c_str(), stderr);
            return 2;
        case CommandLine::Action::Verify:
        case CommandLine::Action::Play:
        case CommandLine::Action::Replay:
            break;
    }
    // The launcher runs the game from its data folder: a replay's relative path is the
    // caller's.
    const char* callerDir = std::getenv("ZV_CALLER_DIR");
    if (!options.replayPath.empty() && options.replayPath[0] != '/' && callerDir && callerDir[0] == '/')
        options.replayPath = std::string(callerDir) + "/" + options.replayPath;
    if (options.action == CommandLine::Action::Verify) return runVerify(options.replayPath);
    // A replay to watch is read before any window opens: one that cannot play is refused as
    // --verify refuses it.
    static replay::ReadResult watched;
    if (options.action == CommandLine::Action::Replay) {
        watched = replay::readFile(options.replayPath);
        if (!watched.ok()) {
            std::fprintf(stderr, "zolga-virade: %s: %s\n", options.replayPath.c_str(), watched.message.c_str());
            return 2;
        }
    }
    constexpr int kWidth = 800, kHeight = 600;
    std::vector<std::string> geometries;  // the whole values, alive through glutInit
    geometries.reserve(options.toolkitArgs.size());
    for (std::size_t i = 1; i + 1 < options.toolkitArgs.size(); ++i) {
        if (std::strcmp(options.toolkitArgs[i], "-geometry") != 0) continue;
        geometries.push_back(platform::wholeGeometry(options.toolkitArgs[i + 1], kWidth, kHeight));
        options.toolkitArgs[++i] = geometries.back().data();
    }
    int toolkitArgc = static_cast<int>(options.toolkitArgs.size());
    options.toolkitArgs.push_back(nullptr);
    char** toolkitArgv = options.toolkitArgs.data();

    // Static, so that quitting through exit() still closes the audio device after the game.
    static SoundBank soundBank;
    const PlayedBy playedBy = options.action == CommandLine::Action::Replay ? PlayedBy::Replay : PlayedBy::Player;
    GameOptions gameOptions(freshSeed(), playedBy, options.demo);
    if (playedBy == PlayedBy::Replay) gameOptions.rulesVersion = watched.replay.rulesVersion;
    static Game game(soundBank, gameOptions);
    attachGame(game);

    // The size comes first so that the toolkit's -geometry overrides it.
    glutInitWindowSize(kWidth, kHeight);
    glutInit(&toolkitArgc, toolkitArgv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Zolga Virade");

    listen();
    platform::paceFrames([] { return runningGame()->playedBy() == PlayedBy::Replay ? watchStill() : runningGame()->still(); });
    if (options.fullScreen) requestFullScreen(true);

    if (options.sound) {
        platform::prepareSounds();
        // The title's opening plays at once; the others, needed only once play starts, load
        // after it in turns (in the page, one a task, so that starting holds the page briefly).
        const bool opened = soundBank.open(&toolkitArgc, toolkitArgv);
        if (opened) {
            soundBank.load(SoundId::Opening);
            platform::inTurns([] { return soundBank.loadNext(); });
        }
        // Said once, unless silence is what the player chose (ALSOFT_DRIVERS=null).
        const char* drivers = std::getenv("ALSOFT_DRIVERS");
        if ((!opened || soundBank.outputSilent()) && !(drivers && std::strcmp(drivers, "null") == 0))
            std::fprintf(stderr, "zolga-virade: no sound device: the game runs silently\n");
    }
    if (options.action == CommandLine::Action::Replay) {
        static ReplayPlayer player(game, watched.replay);
        // Leaving a replay that diverged says so in the exit status, as --verify does.
        watchReplay(game, player, [] { std::exit(player.diverged() ? 1 : 0); });
    } else {
        if (options.demo) chooseDemoInTurns(game);
        if (!options.tableUrl.empty()) platform::openWorldTable(options.tableUrl, options.tableName);
        game.openTitle(platform::keptHighScore());
    }

    glutMainLoop();
    return 0;
}
