// The journal of the game under way: every input it sees, in order, and the window it is
// played in, each frame's step, a checkpoint every kCheckpointEveryMs of play, and its end.
// Written as a replay for a game a player or a tool plays; for one played back, only the
// tally, which the player compares with the file.
#pragma once

#include "replay/Replay.h"
#include "replay/ReplayWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Recorder {
public:
    Recorder();

    // A game starts: the tally from zero, its replay written (`write`) with its seed and
    // token. The inputs that start it are journalled next.
    void start(bool write, std::uint64_t seed, const std::string& token);
    // The one way in: an input the game under way sees (nothing between games). A window's
    // size goes first in its frame, and only in the game's first frame or when it changed.
    void journal(const replay::Input& input);
    // The frame ends with `stepMs` of play: its journal goes to the replay. True when a
    // checkpoint is due after it.
    bool endFrame(std::uint32_t stepMs);
    void checkpoint(const replay::Checkpoint& made);
    // The game ended: its replay sealed (none when it outlasted what a replay holds).
    void finish(std::uint64_t score, std::uint32_t stage);

    bool inGame() const { return playing; }
    std::uint64_t frames() const { return frameCount; }
    std::uint64_t playMs() const { return playedMs; }
    const std::vector<std::uint8_t>& lastReplay() const { return replayBytes; }

private:
    bool playing = false;
    std::uint64_t frameCount = 0;
    std::uint64_t playedMs = 0;
    std::uint64_t nextCheckpointMs = 0;
    std::unique_ptr<replay::ReplayWriter> writer;  // the game under way's, when written
    std::vector<replay::Input> frameInputs;        // journalled this frame
    std::uint16_t journalledWidth = 0, journalledHeight = 0;  // the window the replay last gave
    std::vector<std::uint8_t> replayBytes;
};
