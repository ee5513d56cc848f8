// The journal of the game under way: every input it sees, in order, and the window it is
// played in, each frame's step, each epoch's key as the game takes it up, a checkpoint every
// kCheckpointEveryMs of play, and its end.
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

    // A game of `rulesVersion` starts: the tally from zero, its replay written (`write`)
    // with its seed and token. Its first key and the inputs that start it are journalled next.
    void start(bool write, std::uint32_t rulesVersion, std::uint64_t seed, const std::string& token);
    // The one way in: an input the game under way sees (nothing between games). A window's
    // size goes first in its frame, and only in the game's first frame or when it changed.
    void journal(const replay::Input& input);
    // The frame ends with `stepMs` of play: its journal goes to the replay. True when a
    // checkpoint is due after it.
    bool endFrame(std::uint32_t stepMs);
    // The game re-keyed its random numbers with `key` for `epoch`, before the frame it plays next.
    void journalKey(std::uint32_t epoch, const EpochKey& key);
    void checkpoint(const replay::Checkpoint& made);
    // The game ended: its replay sealed (none when it outlasted what a replay holds).
    void finish(std::uint64_t score, std::uint32_t stage);

    bool inGame() const { return playing; }
    std::uint64_t frames() const { return frameCount; }
    std::uint64_t playMs() const { return playedMs; }
    const std::vector<std::uint8_t>& lastReplay() const { return replayBytes; }
    // The keys the game under way (or the last) took up, in order.
    const std::vector<replay::KeyUse>& keys() const { return keyUses; }
    // The written game's header, and its records so far (the end record not among them):
    // what a live game sends as it goes. Empty when the game is not written; they stay
    // after the game ends, until the next starts.
    const std::vector<std::uint8_t>& headerBytes() const;
    const std::vector<std::uint8_t>& records() const;

private:
    bool playing = false;
    std::uint64_t frameCount = 0;
    std::uint64_t playedMs = 0;
    std::uint64_t nextCheckpointMs = 0;
    std::unique_ptr<replay::ReplayWriter> writer;  // the game under way's, when written
    std::vector<replay::Input> frameInputs;        // journalled this frame
    std::uint16_t journalledWidth = 0, journalledHeight = 0;  // the window the replay last gave
    std::vector<std::uint8_t> replayBytes;
    std::vector<replay::KeyUse> keyUses;
    bool writerDone = false;  // the writer finished (or dropped): it takes nothing more
};
