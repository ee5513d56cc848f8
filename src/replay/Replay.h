// A recorded game, as the replay file (.zvr) holds it: what it takes to play the game
// again exactly (rules version, seed, each frame's time step and input changes) and what
// to check it against (the checkpoints and the end). docs/replay-format.md gives the
// file's layout byte by byte.
#pragma once

#include "rules/EpochKey.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace replay {

// "ZVR" and the DOS end-of-file mark, so that a file typed to a terminal stops there.
constexpr std::uint8_t kMagic[4] = {'Z', 'V', 'R', 0x1a};
// Format 2 adds the key record; a file of rules version 1 is written in format 1, byte for
// byte as before, and a reader takes both.
constexpr std::uint16_t kFormatVersion = 2;
constexpr std::uint16_t kOldestFormatVersion = 1;
constexpr std::uint16_t formatForRules(std::uint32_t rulesVersion) { return rulesVersion >= 2 ? 2 : 1; }

// What a reader accepts: beyond these, a file is refused before it is played.
constexpr std::uint64_t kMaxFileBytes = 4u * 1024u * 1024u;
constexpr std::uint64_t kMaxPlayMs = 2u * 60u * 60u * 1000u;
constexpr std::size_t kMaxGameVersionBytes = 64;
constexpr std::size_t kMaxTokenBytes = 1024;
// Two hours at 240 frames a second: a bound on the work of playing a file back, even one
// whose frames take no time at all.
constexpr std::uint64_t kMaxFrames = 2u * 60u * 60u * 240u;
// How often the game should write a checkpoint: often enough that a divergence is named
// close to where it happened, seldom enough to cost little (about 13 bytes each).
constexpr std::uint32_t kCheckpointEveryMs = 5000;

// One input, as the game receives it after the shell's mapping (a pad's buttons and
// stick arrive as keys).
struct Input {
    enum class Kind : std::uint8_t {
        Key = 0,          // a character key pressed: value is the unsigned char
        SpecialDown = 1,  // a special key (GLUT's codes: the arrows) down: value is the code
        SpecialUp = 2,    // the same key up
        Resize = 3,       // the window's new size: value is the width, height the height
        Hidden = 4,       // the window hidden or minimised (play pauses)
    };
    Kind kind = Kind::Key;
    std::uint16_t value = 0;
    std::uint16_t height = 0;

    bool operator==(const Input& o) const { return kind == o.kind && value == o.value && height == o.height; }
};
constexpr std::uint32_t kInputKinds = 5;
constexpr std::uint16_t kMaxKeyValue = 0xff;

// One frame: the milliseconds since the last (the one time reading the frame updates
// from) and the inputs applied at its start, in the order they came.
struct Frame {
    std::uint32_t stepMs = 0;
    std::vector<Input> inputs;

    bool operator==(const Frame& o) const { return stepMs == o.stepMs && inputs == o.inputs; }
};

// The game as it stood after `frame` frames had played.
struct Checkpoint {
    std::uint64_t frame = 0;
    std::uint64_t score = 0;
    std::uint64_t stateHash = 0;

    bool operator==(const Checkpoint& o) const {
        return frame == o.frame && score == o.score && stateHash == o.stateHash;
    }
};

// An epoch's key as the game used it: written before the frame record of the frame that
// first plays with it (epoch 0's before the first frame).
struct KeyUse {
    std::uint32_t epoch = 0;
    std::uint64_t frame = 0;  // the frame records before it
    EpochKey key;

    bool operator==(const KeyUse& o) const { return epoch == o.epoch && frame == o.frame && key == o.key; }
};

struct Replay {
    std::uint32_t rulesVersion = 0;
    std::string gameVersion;
    std::uint64_t seed = 0;
    std::string token;  // a score server's token, as opaque bytes; empty when none
    std::vector<Frame> frames;
    std::vector<Checkpoint> checkpoints;  // in frame order
    std::vector<KeyUse> keys;             // in epoch order (rules 2 on)
    std::uint64_t finalScore = 0;
    std::uint32_t finalStage = 0;

    bool operator==(const Replay& o) const;
};

}  // namespace replay
