// A game checked as it is played: its records (frames, checkpoints, key records, the end)
// fed as they arrive, each frame played at once in a copy of the game of its own, each
// checkpoint and the end compared with what that copy computes. What a score server runs
// for a live game, so that it gives the next keys only for play it has checked.
#pragma once

#include "replay/Replay.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LiveCheck {
public:
    // A game of the current rules, played from its start as its records arrive. `field`: the
    // one window size the game may be played in (every resize must give it), or none.
    LiveCheck(std::uint64_t seed, std::string token, std::optional<std::pair<int, int>> field = std::nullopt);
    ~LiveCheck();
    LiveCheck(const LiveCheck&) = delete;
    LiveCheck& operator=(const LiveCheck&) = delete;

    // Whole records (frames, checkpoints, key records, the end record), in stream order,
    // exactly as the Recorder wrote them after the replay's header. Plays each frame and
    // compares each checkpoint and the end with what the game computes; false, with one
    // sentence in `why`, at the first bytes that are not whole records, a divergence, a
    // resize to another field, or anything after the end. After a false, takes nothing more.
    bool feed(const std::uint8_t* bytes, std::size_t size, std::string& why);
    std::uint64_t playedMs() const;  // the sum of the steps of the frames fed
    std::uint64_t frames() const;
    std::uint64_t score() const;
    std::uint32_t stage() const;
    bool ended() const;  // the end record came and agreed with the game
    const std::vector<replay::KeyUse>& keys() const;  // the keys the records carried, in order

private:
    struct Play;
    std::unique_ptr<Play> play;
};
