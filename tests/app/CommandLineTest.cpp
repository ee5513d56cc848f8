/*
 * Checks how the program's command line becomes a CommandLine, what the help and version texts
 * say, and how a partial -geometry value is made whole. Most tests go through parse, which builds
 * an argv as main would get it, and then compare the action, the flags and the error text with a
 * table of cases. Error texts are compared whole, so a changed word or line break in a message
 * fails here. The geometry test calls the platform function directly and reads its complaint from
 * stderr.
 */
#include "app/CommandLine.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = CommandLine::Action;

CommandLine parse(std::vector<std::string> args) {
    // Each call replaces the strings of the one before, so a result that still points into argv
    // has to be read before parse runs again.
    static std::vector<std::string> kept;  // argv's strings outlive the parse, as in main
    kept = std::move(args);
    // The program name goes in before any pointer is taken: the insert moves the strings, and a
    // pointer to a short one would then dangle.
    kept.insert(kept.begin(), "zolga-virade");
    std::vector<char*> argv;
    for (std::string& a : kept) argv.push_back(a.data());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Copies the words into strings, so that EXPECT_EQ compares text with the expected vector.
std::vector<std::string> toolkitArgs(const CommandLine& line) {
    return {line.toolkitArgs.begin(), line.toolkitArgs.end()};
}

TEST(CommandLineTest, OurOptionsAndTheToolkitsPassThrough) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        bool fullScreen, sound;
        std::vector<std::string> toolkit;  // after argv[0]
    };
    // The words after -geometry and -display travel with their option and are not taken for a
    // replay, as a bare word would be. Our own -f is taken out from between them and the rest keep
    // their order. Flags read before --help or --version still count, hence the true fullScreen in
    // those rows.
    const Case cases[] = {
        {{}, Action::Play, false, true, {}},
        {{"--help"}, Action::Help, false, true, {}},
        {{"-h"}, Action::Help, false, true, {}},
        {{"--fullscreen", "--version"}, Action::Version, true, true, {}},
        {{"-V"}, Action::Version, false, true, {}},
        {{"-f"}, Action::Play, true, true, {}},
        {{"--no-sound", "--fullscreen"}, Action::Play, true, false, {}},
        {{"-geometry", "400x300+10+20", "-f", "-display", ":3", "-iconic", "-sync"},
         Action::Play, true, true, {"-geometry", "400x300+10+20", "-display", ":3", "-iconic", "-sync"}},
        {{"-direct", "-indirect", "-gldebug"}, Action::Play, false, true, {"-direct", "-indirect", "-gldebug"}},
        // --help wins wherever it stands, even after an unknown option's place.
        {{"-f", "--help", "--bogus"}, Action::Help, true, true, {}},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        // An empty argument list has no first element to use as the label.
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(line.action, c.action) << what;
        EXPECT_EQ(line.fullScreen, c.fullScreen) << what;
        EXPECT_EQ(line.sound, c.sound) << what;
        std::vector<std::string> expected = c.toolkit;
        expected.insert(expected.begin(), "zolga-virade");
        // Only a line that leads to play has its toolkit list checked; the empty lists in the Help
        // and Version rows assert nothing.
        if (c.action == Action::Play) {
            EXPECT_EQ(toolkitArgs(line), expected) << what;
        }
    }
}

TEST(CommandLineTest, NoDemoTurnsTheTitlesDemoOffAndNothingElse) {
    EXPECT_TRUE(parse({}).demo);
    const CommandLine line = parse({"--no-demo", "-f"});
    EXPECT_EQ(line.action, Action::Play);
    EXPECT_FALSE(line.demo);
    EXPECT_TRUE(line.fullScreen);
    EXPECT_TRUE(line.sound);
}

TEST(CommandLineTest, AnythingElseIsAnErrorInTwoLines) {
    // Options match as whole words, so '--fullscreen=yes' is unknown rather than a form of
    // --fullscreen. A lone '-' counts as an option, not as a file to watch.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "zolga-virade: unknown option '--bogus'\nTry 'zolga-virade --help'.\n"},
        {{"-f", "-x"}, "zolga-virade: unknown option '-x'\nTry 'zolga-virade --help'.\n"},
        {{"--fullscreen=yes"}, "zolga-virade: unknown option '--fullscreen=yes'\nTry 'zolga-virade --help'.\n"},
        {{"-"}, "zolga-virade: unknown option '-'\nTry 'zolga-virade --help'.\n"},
        {{"-geometry"}, "zolga-virade: option '-geometry' needs a value\nTry 'zolga-virade --help'.\n"},
    };
    for (const auto& [args, error] : cases) {
        const CommandLine line = parse(args);
        EXPECT_EQ(line.action, Action::Error) << args.back();
        EXPECT_EQ(line.error, error);
    }
}

// A bare argument is a file to watch, as a file manager hands one over, whatever its name:
// the replay reader, not the options, says what is wrong with one that is no replay.
TEST(CommandLineTest, ABareArgumentIsAReplayToWatch) {
    // The test creates none of these files: the action has to follow from the words alone.
    for (const char* file : {"game.zvr", "level2", "notes.txt", "/tmp/a b.zvr"}) {
        const CommandLine line = parse({"--no-sound", file});
        EXPECT_EQ(line.action, Action::Replay) << file;
        EXPECT_EQ(line.replayPath, file);
        EXPECT_FALSE(line.sound);
    }
}

// The world table only when both are given, with a name the table takes and a web address.
TEST(CommandLineTest, ServerAndNameGoTogetherAndAreCheckedAtStart) {
    const CommandLine both = parse({"--server", "http://127.0.0.1:8080/", "--name", "Ace Pilot-2_b.", "-f"});
    EXPECT_EQ(both.action, Action::Play);
    EXPECT_EQ(both.tableUrl, "http://127.0.0.1:8080/");
    EXPECT_EQ(both.tableName, "Ace Pilot-2_b.");
    // Sixteen letters is the longest name accepted; the same run with a Q added, seventeen, is
    // refused below. The two options may come in either order.
    EXPECT_EQ(parse({"--name", "ABCDEFGHIJKLMNOP", "--server", "https://zolga.example.org"}).action, Action::Play);
    // Kept in the table's one form: outer spaces dropped, inner runs made one.
    EXPECT_EQ(parse({"--name", "  Ace   Pilot ", "--server", "http://a"}).tableName, "Ace Pilot");
    EXPECT_TRUE(parse({}).tableUrl.empty());

    const auto tail = "\nTry 'zolga-virade --help'.\n";
    const auto badName = [](const std::string& name) {
        return "zolga-virade: --name '" + name + "' is not 1 to 16 letters, digits, spaces, '-', '_' or '.'";
    };
    // Each bad name comes with a good address and each bad address with a good name, so only one
    // thing can be at fault. The accented name is short enough but holds two bytes outside the
    // ASCII letters, and a tab is refused although spaces are allowed. An option without its value
    // is reported as that, ahead of the missing partner.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--server", "http://a", "--name", ""}, badName("")},
        {{"--server", "http://a", "--name", "ABCDEFGHIJKLMNOPQ"}, badName("ABCDEFGHIJKLMNOPQ")},
        {{"--server", "http://a", "--name", "<b>x</b>"}, badName("<b>x</b>")},
        {{"--server", "http://a", "--name", "caf\xc3\xa9"}, badName("caf\xc3\xa9")},
        {{"--server", "http://a", "--name", "tab\there"}, badName("tab\there")},
        {{"--server", "ftp://a", "--name", "ACE"}, "zolga-virade: --server 'ftp://a' is not an http:// or https:// address"},
        {{"--server", "http://", "--name", "ACE"}, "zolga-virade: --server 'http://' is not an http:// or https:// address"},
        {{"--server", "http://a"}, "zolga-virade: --server URL and --name NAME go together: the table shows each score under a name"},
        {{"--name", "ACE"}, "zolga-virade: --server URL and --name NAME go together: the table shows each score under a name"},
        {{"--name"}, "zolga-virade: option '--name' needs a value"},
        {{"--name", "ACE", "--server"}, "zolga-virade: option '--server' needs a value"},
    };
    for (const auto& [args, error] : cases) {
        const CommandLine line = parse(args);
        EXPECT_EQ(line.action, Action::Error) << args.back();
        EXPECT_EQ(line.error, error + tail);
    }
}

TEST(CommandLineTest, UsageNamesEveryOptionAndVersionIsTheBuilds) {
    const std::string usage = usageText();
    // The search asks only that each text occurs somewhere, so the wording around it is free, but
    // the server and name pair must stand together exactly as written.
    for (const char* option : {"--help", "-h", "--version", "-V", "--fullscreen", "-f", "--no-sound", "--no-demo", "-display",
                               "-geometry", "-iconic", "-sync", "F11", "--server URL --name NAME"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    // The macro must be a quoted string, since it is joined to the literals on either side when
    // compiled.
    EXPECT_EQ(std::string(versionText()), "zolga-virade " ZV_VERSION_EXPECTED "\n");
}

// The fallback folder's rule, as the README and the man page give it.
TEST(CommandLineTest, HelpGivesTheDataFoldersWholeRule) {
    // The searched phrase contains a line break, so wrapping the help text differently at this
    // point fails the test.
    EXPECT_NE(std::string(usageText()).find("when XDG_DATA_HOME is unset or not\nan absolute path"), std::string::npos)
        << usageText();
}

// freeglut sizes the window by a width and height it never read when -geometry has no
// whole WxH: the default size fills in what is missing, and the place stays as written.
TEST(WholeGeometryTest, TheMissingPartOfTheSizeComesFromTheDefault) {
    // '1024' gives only a width and gets the default height 600; 'x480+1+2' gives only a height
    // and gets the width 800. The leading '=' is dropped, and the signs of the place are kept,
    // because in X geometry -0 means the right or bottom edge and +0 the left or top.
    const std::pair<const char*, const char*> cases[] = {
        {"400x300+10+20", "400x300+10+20"},
        {"+100+50", "800x600+100+50"},
        {"-0-0", "800x600-0-0"},
        {"=+5-7", "800x600+5-7"},
        {"1024", "1024x600"},
        {"x480+1+2", "800x480+1+2"},
        {"640x480", "640x480"},
        {"+100", "800x600+100"},  // a place needs both: the toolkit ignores it, as before
    };
    for (const auto& [given, whole] : cases) EXPECT_EQ(platform::wholeGeometry(given, 800, 600), whole) << given;
    // '1024x' is refused although '1024' passes: after the x a height must follow. A refused value
    // yields the default size with no place.
    for (const char* refused : {"1024x", "big", "x"}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(platform::wholeGeometry(refused, 800, 600), "800x600") << refused;
        // Ends the capture before the next value starts its own, as GoogleTest allows one stderr
        // capture at a time.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "zolga-virade: -geometry '" + std::string(refused) +
                            "' is not WxH+X+Y: the window keeps its own size and place\n");
    }
}

}  // namespace
