// Live games: a ranked game sent to the server as it is played. The server plays its records
// as they come in a copy of the game of its own (the incremental check), and reveals each
// epoch's key only once it holds the play before it, so that a client knows at most about two
// epochs of its future. A game's check and its stream stay in the memory of the server that
// started it; its row in the database lets every server sharing it list the game and rank it.
#pragma once

#include "LiveKeys.h"
#include "Service.h"
#include "Store.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zvserver {

struct LiveLimits {
    std::int64_t startWithinMs = 30000;  // of its token's issue
    std::size_t perAddress = 4;          // open games of one client address; a new one ends the oldest
    std::int64_t idleMs = 60000;         // a game with no records this long ends unranked
    // How far the play time of the records held may run ahead of the wall time since the
    // game started (see docs/server.md: why 1,500 ms).
    std::int64_t aheadMs = 1500;
};

// The field every ranked game is played on.
constexpr int kLiveFieldWidth = 800;
constexpr int kLiveFieldHeight = 600;

class LiveGames {
public:
    LiveGames(Store& store, const WallClock& clock, LiveKeys keys, LiveLimits limits = {});
    ~LiveGames();

    // POST /api/live: the live game of a token, and the keys of its first two epochs.
    Answer start(const std::string& client, const std::optional<std::string>& token,
                 const std::optional<std::string>& width, const std::optional<std::string>& height,
                 const std::optional<std::string>& typedName);
    // POST /api/live/ID/records: the stream's bytes from byte `from` on, played at once.
    Answer records(const std::string& id, const std::optional<std::string>& token,
                   const std::optional<std::string>& from, const std::string& bytes);
    // GET /api/live/ID/key: an epoch's key, once the play before it is held.
    Answer key(const std::string& id, const std::optional<std::string>& epoch);
    // GET /api/live: the games in progress on every server sharing the database.
    Answer list();

    // For a submission of `token`'s replay: nothing when the token had no live game (the
    // replay is checked as any other), "" when its live game may be ranked with this replay
    // (the records are exactly the stream played, which ended agreeing, all the while ranked),
    // else the sentence of the refusal.
    std::optional<std::string> refusalToRank(const std::string& token, const std::string& replay);
    // True when every key a replay carries is this server's for its token and epoch, or the
    // one a game derives locally from its seed (a game played with no server): not a key of
    // another game, nor a forged one.
    bool keysAreKnown(const std::string& token, std::uint64_t seed, const std::vector<CarriedKey>& keys) const;

    LiveKeys& keys() { return keys_; }

private:
    struct Game;
    std::shared_ptr<Game> held(const std::string& id);
    // Ends, unranked, the games held here that took no records for idleMs; forgets those ended
    // as long ago.
    void sweep();
    // Ends a game unranked for `why` (its row too), and answers 422 with the sentence.
    Answer unrank(Game& game, const std::string& why);
    void write(Game& game);

    Store& store_;
    const WallClock& clock_;
    LiveKeys keys_;
    LiveLimits limits_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Game>> games_;  // by id, the games started here
};

// The SHA-256 of bytes, in lower-case hex.
std::string sha256Hex(const std::string& bytes);

}  // namespace zvserver
