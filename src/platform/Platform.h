// What differs between the desktop game and the browser page, and nothing else.
// Each target has one source file that defines these (PlatformDesktop.cpp for the
// desktop, PlatformWeb.cpp for the page); the build picks one. The frame path, the
// actors and the session never ask which target they run on.
#pragma once

#include "platform/Pad.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The toolkit's -geometry value with a whole size, for glutInit: freeglut sizes the window
// by a width and height it never read when the value gives no whole WxH (an X error ends
// the game), so what is missing comes from `width` x `height`, the place kept as given.
// A value the X parser refuses costs one stderr line and gives the default size alone.
// The page has no toolkit options and returns the value as it is.
std::string wholeGeometry(const char* geometry, int width, int height);

// Makes the twelve sounds readable under "Sounds/" before the bank loads them. The
// desktop's were written at build time and lie beside the game, and the page hands its own
// in before it starts the program: nothing to do.
void prepareSounds();

// Calls `step` until it answers false: the desktop at once, the page once a task, so that
// work spread over steps (the sounds' loading) never holds the page's thread for long.
void inTurns(bool (*step)());

// Ends the game for the player, after the shell has cleared its captions. The desktop
// program waits a few seconds at most for a score still on its way to the world table,
// then exits with status 0 and does not return.
void quit();

// The best final score kept between runs; 0 when none is kept.
std::uint32_t keptHighScore();

// Keeps `score` when it beats the kept one (read again at this moment, so two games
// ending together keep the higher); true when it beat it and is kept now. An equal
// score, or 0, is not a new high score.
bool keepHighScore(std::uint32_t score);

// Keeps a finished game's replay: as the last game, and also as the best when its score
// was just kept as the high score. A replay that cannot be kept is said so and dropped.
void keepReplay(const std::vector<std::uint8_t>& replay, bool best);

// The replay kept as the best (`best`) or the last game; empty when none is kept. A file
// that cannot be read whole as one (not a regular file, over the replay's 4 MB) costs one
// stderr line and reads as none; it is left as it is. The page keeps none yet.
std::vector<std::uint8_t> keptReplay(bool best);

// The shipped demo replay's bytes when the program carries them inside itself (the page,
// which has no files); null where the demo is a file beside the game, read as one.
const std::vector<std::uint8_t>* shippedDemo();

// Where the desktop keeps its replays (last.zvr, best.zvr); "" without a home folder or
// in the page, which keeps them in the browser's storage.
std::string replayFolder();

// Calls `hidden` each time the window is minimised or fully covered (the desktop hears
// it from the toolkit's window-status callback).
void watchWindowHidden(void (*hidden)());

// Calls `read` with each reading of the gamepad, in the standard layout: one reading a
// poll, every pad connected merged into it, a resting pad when none is (the desktop
// polls the toolkit's joystick). Called once.
void watchGamepad(void (*read)(const PadState&));

// Full screen on, or off again with the window back at its former size and place.
void setFullScreen(bool on);
// Whether the window (the page) is full screen now, as the toolkit (the browser) says.
bool isFullScreen();
// Starts the frames once the window exists. The desktop paces them itself, in place of the
// toolkit's idle callback (asking for vertical sync; the display's pace, 60 a second where
// the swap does not wait, never above 240; 20 a second while `still` answers true or the
// window is hidden), unless ZV_UNPACED is set (to anything but "" or "0"): then frames come
// back to back, as a benchmark of the drawing wants them. The page's frames are the
// browser's: nothing to do.
void paceFrames(bool (*still)());

// Whether the game's field is scaled to fit the window rather than being the window: on
// the desktop in full screen (the field then fills the screen, centred) and whenever it
// plays for a world table (ranked games are played on one field, whatever the window);
// never in the page, which fits its own canvas to the page.
bool fitsField();

// --- The world high-score table, used only when the player names one (--server URL
// --name NAME): nothing leaves the machine otherwise. The desktop talks to it in the
// background, so that no frame waits on the network; the page's table is its own, and
// these do nothing there.

// A token the table issued for one game, and the seed that game must be played with.
struct TableGame {
    std::string token;
    std::uint64_t seed = 0;
};

// An epoch's key of a live game, as the table made it.
struct TableKey {
    std::uint32_t epoch = 0;
    std::array<std::uint8_t, 16> bytes{};
};

// Plays for the table at `url` (http:// or https://) under the player's `name`, fetching a
// token for the first game at once. Each token is taken with its live game started on the
// table (the field 800 x 600, which the window then shows scaled: fitsField), whose first
// two keys come with it; a table that starts none costs one stderr line, and the next game
// plays offline, keyed by its own seed.
void openWorldTable(const std::string& url, const std::string& name);

// Called once a frame, outside the update, with the token the next game holds ("" for
// none, as after a game has taken it). Answers what the next game should hold instead when
// that changes: a token just fetched, or an empty one when the token held has grown too old
// for the table to accept the game (the next game then plays offline, with a seed of its
// own). No token is fetched while a live game is under way. Nothing without a table.
std::optional<TableGame> nextTableGame(const std::string& held);

// The keys of the live game of `token` (the next game's or the one under way's) that came
// since the last call, in the order of their epochs: a game is handed only its own token's.
std::vector<TableKey> tableKeys(const std::string& token);

// Called once a frame, outside the update, while the game holding `token` is under way:
// `records`, the record bytes it has written so far (after the header), `playedMs` its play
// time, `keyedLocallyFrom` the first epoch it keyed from its seed (a key that came too late).
// Sends the records the table does not hold yet in the background, at each epoch of play
// (one request at a time); a failed answer, a key too late or a stream cut short says on
// stderr that the game goes on no longer ranked, and nothing more of it is sent.
void streamToTable(const std::string& token, const std::vector<std::uint8_t>& records, std::uint64_t playedMs,
                   std::optional<std::uint32_t> keyedLocallyFrom);

// Sends a finished game's replay, which carries the table's token, in the background: the
// rest of its live stream (the end record last), then the replay itself; the rank, or the
// table's reason for refusing it, goes to stderr. `headerSize`: the replay's header bytes,
// which the stream does not carry. A game that went on with keys of its own is not sent
// (stderr and the verdict say so).
void submitToTable(const std::string& token, const std::vector<std::uint8_t>& replay, std::size_t headerSize,
                   std::optional<std::uint32_t> keyedLocallyFrom);

// Once the table has answered a game sent (or the game could not be sent): one line for the
// GAME OVER screen, in the game's lettering ("WORLD RANK 3", "NOT RANKED: ..."), handed
// over once; nothing before that, or without a table.
std::optional<std::string> tableVerdict();

}  // namespace platform
