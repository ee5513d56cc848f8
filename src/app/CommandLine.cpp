// The command line in the GNU style: --help, --version, --fullscreen, --no-sound, --no-demo,
// --replay, --verify, --server and --name are ours; the X options of the toolkit pass through
// to glutInit untouched.
#include "app/CommandLine.h"

#include "table/TableRules.h"

#include <cstring>

#ifndef ZV_VERSION
#error "ZV_VERSION (the project's version) must be defined by the build"
#endif

namespace {

// freeglut's own options; the first two take the next argument as their value.
constexpr const char* kToolkitWithValue[] = {"-display", "-geometry"};
// These take no value, so each is passed on alone; an option missing from both tables is refused
// as unknown rather than handed to the toolkit.
constexpr const char* kToolkitFlags[] = {"-iconic", "-sync", "-direct", "-indirect", "-gldebug"};

// Taking the array by reference lets N be deduced, so a table can grow without a count to
// maintain. The match is exact: "-geometry=800x600" is not "-geometry".
template <std::size_t N>
bool isOneOf(const char* arg, const char* const (&names)[N]) {
    for (const char* name : names)
        if (std::strcmp(arg, name) == 0) return true;
    return false;
}

// Ours that take a value.
constexpr const char* kOptionsWithValue[] = {"--verify", "--replay", "--server", "--name"};

// A null shortName marks an option with a long form only; it is tested first because strcmp must
// not be given a null pointer. Whole arguments are compared, so bundled short options such as
// "-fV" match nothing.
bool is(const char* arg, const char* shortName, const char* longName) {
    return (shortName && std::strcmp(arg, shortName) == 0) || std::strcmp(arg, longName) == 0;
}

bool webAddress(const std::string& url) {
    for (const char* scheme : {"http://", "https://"})
        if (url.rfind(scheme, 0) == 0 && url.size() > std::strlen(scheme)) return true;
    return false;
}

// Works on its own copy of the line and overwrites whatever action was parsed before, so an
// earlier --replay cannot survive a later error. The other fields keep what was read so far.
CommandLine refused(CommandLine line, const std::string& why) {
    line.action = CommandLine::Action::Error;
    line.error = "zolga-virade: " + why + "\nTry 'zolga-virade --help'.\n";
    return line;
}

}  // namespace

// Reads the arguments once, left to right. Help, version and the first bad argument return at
// once, so whichever comes first decides and the --server and --name checks after the loop are
// skipped. When an option is repeated, the later value replaces the earlier.
CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine line;
    bool serverGiven = false, nameGiven = false;
    // glutInit expects the program's name in the first place, as in argv; the guard covers an
    // empty argument vector.
    if (argc > 0) line.toolkitArgs.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (is(arg, "-h", "--help")) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (is(arg, "-V", "--version")) {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (is(arg, "-f", "--fullscreen")) {
            line.fullScreen = true;
        } else if (is(arg, nullptr, "--no-sound")) {
            line.sound = false;
        } else if (is(arg, nullptr, "--no-demo")) {
            line.demo = false;
        } else if ((is(arg, nullptr, "--verify") || is(arg, nullptr, "--replay")) && i + 1 < argc) {
            // Only "--verify" and "--replay" get here, so the character after the two dashes tells
            // them apart.
            line.action = arg[2] == 'v' ? CommandLine::Action::Verify : CommandLine::Action::Replay;
            // Stepping i keeps the loop from reading the value as an argument of its own. The
            // value is taken whatever it looks like: "--replay --no-sound" names a file called
            // "--no-sound".
            line.replayPath = argv[++i];
        } else if (is(arg, nullptr, "--server") && i + 1 < argc) {
            line.tableUrl = argv[++i];
            serverGiven = true;
        } else if (is(arg, nullptr, "--name") && i + 1 < argc) {
            line.tableName = argv[++i];
            nameGiven = true;
        } else if (arg[0] != '-' && arg[0] != '\0') {
            // A file, as a file manager opens a replay (the desktop entry's %f): watched,
            // and refused with the replay reader's reason when it is none.
            line.action = CommandLine::Action::Replay;
            line.replayPath = arg;
        } else if (isOneOf(arg, kToolkitFlags)) {
            line.toolkitArgs.push_back(arg);
        } else if (isOneOf(arg, kToolkitWithValue) && i + 1 < argc) {
            line.toolkitArgs.push_back(arg);
            line.toolkitArgs.push_back(argv[++i]);
        } else {
            // An option that needs a value but stands last fails its i + 1 < argc test above and
            // falls through to here, so the tables are consulted again to word the message. An
            // empty argument and a lone "-" also end here, as unknown options.
            return refused(line, isOneOf(arg, kToolkitWithValue) || isOneOf(arg, kOptionsWithValue)
                                     ? "option '" + std::string(arg) + "' needs a value"
                                     : "unknown option '" + std::string(arg) + "'");
        }
    }
    // Unequal flags mean exactly one of the two was given; the flags record presence, so an empty
    // value still counts as given and is judged below.
    if (serverGiven != nameGiven)
        return refused(line, "--server URL and --name NAME go together: the table shows each score under a name");
    if (serverGiven && !webAddress(line.tableUrl))
        return refused(line, "--server '" + line.tableUrl + "' is not an http:// or https:// address");
    if (nameGiven) {
        std::optional<std::string> name = table::normalName(line.tableName);
        if (!name) return refused(line, "--name '" + line.tableName + "' is not " + table::kNameRule);
        line.tableName = *name;  // the form the table keeps it in
    }
    return line;
}

// Adjacent literals join into one string with static storage, so the caller frees nothing. Option
// names and limits are written out by hand and must be changed along with the parser.
const char* usageText() {
    return "Usage: zolga-virade [OPTION]... [TOOLKIT-OPTION]... [FILE.zvr]\n"
           "An arcade shooter drawn in coloured vector lines.\n"
           "\n"
           "Options:\n"
           "  -f, --fullscreen     start full screen (F11 switches back and forth)\n"
           "      --no-sound       play silently, without opening the audio device\n"
           "      --no-demo        stay on the title: no demo after 20 seconds idle there\n"
           "      --replay FILE    watch a recorded game (a bare FILE does the same):\n"
           "                       p pauses, holding Right plays four times as fast, q or\n"
           "                       Escape leaves; exit 1 when it diverges from the game\n"
           "      --verify FILE    play a recorded game again with no window and print\n"
           "                       'score N stage S frames F time M:SS'; exit 0 when it\n"
           "                       agrees, 1 when it diverges, 2 when FILE is no replay\n"
           "      --server URL --name NAME\n"
           "                       play each game live for the world table at URL\n"
           "                       (http:// or https://), ranked under NAME (1 to 16\n"
           "                       letters, digits, spaces, '-', '_', '.'), on the\n"
           "                       800 x 600 field scaled to the window; ranked games\n"
           "                       are shown live, and the rank at game over. Without\n"
           "                       them nothing is sent\n"
           "  -h, --help           print this help and exit\n"
           "  -V, --version        print the version and exit\n"
           "\n"
           "Toolkit options, handed to GLUT:\n"
           "  -display NAME        the X display to open\n"
           "  -geometry WxH+X+Y    the window's size and place\n"
           "  -iconic, -sync, -direct, -indirect, -gldebug\n"
           "\n"
           "Keys:\n"
           "  Enter                start a game; next stage after the stage report\n"
           "  Left, Right          steer\n"
           "  Space                fire\n"
           "  p                    pause and resume\n"
           "  m                    music off and on\n"
           "  y / n                at game over: play again / quit\n"
           "  F11                  full screen and back\n"
           "  q                    quit\n"
           "A gamepad steers with its left stick, fires with its south button\n"
           "(A, cross), pauses with Start and answers 'n' with its east button (B, circle).\n"
           "\n"
           "The high score is kept in $XDG_DATA_HOME/zolga-virade/high-score\n"
           "(~/.local/share/zolga-virade/high-score when XDG_DATA_HOME is unset or not\n"
           "an absolute path), the last game's replay in replays/last.zvr beside it and\n"
           "the high score's in replays/best.zvr.\n";
}

// ZV_VERSION has to expand to a quoted string literal, since it is joined to its neighbours at
// compile time.
const char* versionText() { return "zolga-virade " ZV_VERSION "\n"; }
