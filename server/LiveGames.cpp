/*
 * Plays ranked games on the server while they are still being played, and gives out each epoch's
 * key only when the play before it is held. A game begins in start, which ties it to an issued
 * token and hands out keys 0 and 1; records then feeds the stream to the game's check, compares
 * time and keys, saves the row and returns the next keys. Each held game has its own lock, while
 * mutex_ guards only the map of them, so a slow replay of one game does not block the others. The
 * stored row carries the result to refusalToRank, which compares a submitted replay with the
 * stream played.
 */
#include "LiveGames.h"

#include "Rules.h"

#include "app/LiveCheck.h"
#include "rules/EpochKey.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>

namespace zvserver {

using nlohmann::json;

namespace {

const char* const kDatabaseDown = "The score database does not answer; try again later.";
const char* const kNoSuchGame = "There is no live game with that id.";
const char* const kEndedForAnother =
    "This live game was ended: its address started more live games than it may hold open.";
// The sentence speaks of a minute, which matches the default idleMs of 60,000; a change of that
// limit needs a change here.
const char* const kIdle = "This live game took no records for a minute and ended unranked.";

// A StoreError becomes a 503 in start, records, key and list; refusalToRank lets it through to its
// caller.
Answer jsonAnswer(int status, const json& body) { return Answer{status, body.dump()}; }

// Key k + 1 is due once the play through epoch k - 1 is held: the play time has reached k epochs.
std::int64_t lastEpochDue(std::int64_t playedMs) { return playedMs / kEpochMs + 1; }

}  // namespace

// EVP_Digest sets size to 32 for SHA-256, so the text has 64 digits. The stream's hash is stored
// and later compared in this form.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    return hexOf(digest, size);
}

// A live game started here: its row as last written, its check, and the stream it played.
// Its lock is held for each request on it, so that its records are played one request at a
// time, on the thread of the request.
struct LiveGames::Game {
    std::mutex mutex;
    LiveRow row;
    std::unique_ptr<LiveCheck> check;
    // Only the bytes the check accepted, without the replay file's header and checksum; its size
    // is the offset the next new byte must have.
    std::string stream;
    std::size_t keysChecked = 0;  // the check's keys compared with ours so far
    std::string why;              // why it is unranked
};

// The store and the clock are kept by reference, so both must outlive this object.
LiveGames::LiveGames(Store& store, const WallClock& clock, LiveKeys keys, LiveLimits limits)
    : store_(store), clock_(clock), keys_(std::move(keys)), limits_(limits) {}

LiveGames::~LiveGames() = default;

// The caller gets a share of the game, so it stays alive even if sweep drops it from the map
// meanwhile. mutex_ is released on return; the caller then takes the game's own lock.
std::shared_ptr<LiveGames::Game> LiveGames::held(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = games_.find(id);
    return found == games_.end() ? nullptr : found->second;
}

// Saves the row and takes back the ended and unranked flags as stored, since another server may
// have set them. The caller holds the game's lock, and must look at row.unranked again afterwards.
void LiveGames::write(Game& game) {
    const LiveRow stored = store_.updateLiveGame(game.row);
    // Ended by another server (the fifth game of its address started there).
    if (stored.unranked && !game.row.unranked)
        game.why = kEndedForAnother;
    game.row.ended = stored.ended;
    game.row.unranked = stored.unranked;
}

// The first reason stays: a game already unranked keeps its sentence. The flags are set in memory
// before the store is called, so the game takes no more records here even if that call throws. The
// caller holds the game's lock.
Answer LiveGames::unrank(Game& game, const std::string& why) {
    if (!game.row.unranked)
        game.why = why;
    game.row.unranked = true;
    game.row.ended = true;
    // Restarts the idle period, so that the ended game is kept for another idleMs to tell its
    // player why.
    game.row.updatedMs = clock_.nowMs();
    write(game);
    return errorAnswer(422, game.why);
}

// Works in two passes: the first, under mutex_, drops old ended games and collects the idle ones;
// the second ends those with mutex_ released, because unrank waits on the store. It runs only from
// start and list, so records tests for idleness itself.
void LiveGames::sweep() {
    const std::int64_t now = clock_.nowMs();
    std::vector<std::shared_ptr<Game>> idle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = games_.begin(); it != games_.end();) {
            // An ended game stays as long as an idle one would, to answer its player why.
            std::unique_lock<std::mutex> busy(it->second->mutex, std::try_to_lock);
            const bool idleLong = now - it->second->row.updatedMs > limits_.idleMs;
            // busy is true when the lock was obtained, that is, when no request is working on the
            // game; a game in use is left for a later sweep.
            if (busy && idleLong && it->second->row.ended) {
                it = games_.erase(it);
                continue;
            }
            if (busy && idleLong)
                idle.push_back(it->second);
            ++it;
        }
    }
    for (const std::shared_ptr<Game>& game : idle) {
        std::lock_guard<std::mutex> lock(game->mutex);
        // Tested again under the game's lock: records may have come, or the game may have ended,
        // since the first pass.
        if (!game->row.ended && now - game->row.updatedMs > limits_.idleMs)
            unrank(*game, kIdle);
    }
}

// Checks what needs no database first, then the token, then adds the row, ends the address's
// surplus games and only then makes the new game reachable through games_.
Answer LiveGames::start(const std::string& client, const std::optional<std::string>& token,
                        const std::optional<std::string>& width, const std::optional<std::string>& height,
                        const std::optional<std::string>& typedName) {
    // A missing parameter differs from any text, so it is refused as well; the match is on the
    // text, so "0800" fails too.
    if (width != std::to_string(kLiveFieldWidth) || height != std::to_string(kLiveFieldHeight))
        return errorAnswer(400, "A ranked game is played on the 800 x 600 field: start it with width=800&height=600.");
    std::optional<std::string> name;
    if (typedName) {
        name = table::normalName(*typedName);
        if (!name)
            return errorAnswer(400, kNameRefused);
    }
    try {
        sweep();
        if (name && store_.nameRefused(*name))
            return errorAnswer(400, "This table does not take that name; choose another.");
        std::optional<TokenRecord> issued = token ? store_.findToken(*token) : std::nullopt;
        if (!issued)
            return errorAnswer(400, "A live game needs a token this server issued: add ?token= to the address.");
        if (issued->used)
            return errorAnswer(409, "This game's token has already been used for a score.");
        const std::int64_t now = clock_.nowMs();
        // With the default of 30,000 ms a token exactly 30 s old still passes.
        if (now - issued->issuedMs > limits_.startWithinMs)
            return errorAnswer(410, "A live game must start within " + std::to_string(limits_.startWithinMs / 1000) +
                                        " s of its token; take a new token.");

        auto game = std::make_shared<Game>();
        LiveRow& row = game->row;
        // The id is cut from a new token, not from the game's own, because the id is public and
        // the game's token is what allows sending records.
        row.id = newToken().substr(0, 16);
        row.token = issued->token;
        row.client = client;
        row.name = name.value_or("");
        row.startedMs = row.updatedMs = now;
        game->check = std::make_unique<LiveCheck>(issued->seed, issued->token,
                                                  std::make_pair(kLiveFieldWidth, kLiveFieldHeight));
        // The store refuses a second game for the same token; the game built above is then simply
        // dropped.
        if (!store_.addLiveGame(row))
            return errorAnswer(409, "This token already has a live game.");
        // The address's oldest open games end, unranked, so that it holds at most perAddress.
        std::vector<LiveRow> open = store_.openLiveGames(client, now - limits_.idleMs);
        // With perAddress 4 and five open games, the new one included, over is 1 and one older
        // game ends. The test keeps the unsigned subtraction from wrapping when there are fewer.
        std::size_t over = open.size() > limits_.perAddress ? open.size() - limits_.perAddress : 0;
        for (LiveRow& old : open) {
            if (over == 0)
                break;
            // The new game's row is already in the store and may be in this list; it must not end
            // itself.
            if (old.id == row.id)
                continue;
            --over;
            // A game held here is ended through its Game, so that its memory and row agree and its
            // player gets the reason. For one held elsewhere only the row is changed, and its
            // server learns of it in write.
            if (std::shared_ptr<Game> here = held(old.id)) {
                std::lock_guard<std::mutex> lock(here->mutex);
                unrank(*here, kEndedForAnother);
            } else {
                old.ended = old.unranked = true;
                store_.updateLiveGame(old);
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            games_[row.id] = game;
        }
        // Nothing is played yet, so lastEpochDue(0) is 1 and keys 0 and 1 are due.
        return jsonAnswer(201, {{"id", row.id},
                                {"epochMs", kEpochMs},
                                {"keys", {{"0", keys_.hex(row.token, 0)}, {"1", keys_.hex(row.token, 1)}}}});
    } catch (const StoreError&) {
        return errorAnswer(503, kDatabaseDown);
    }
}

// The game's lock is held to the end, so requests for one game run in turn. Bytes may be sent
// again after a lost answer: they are compared, not replayed, and the request still goes on to
// write and answer with the keys, so a retry after a 503 also saves the row again.
Answer LiveGames::records(const std::string& id, const std::optional<std::string>& token,
                          const std::optional<std::string>& fromText, const std::string& bytes) {
    std::shared_ptr<Game> game = held(id);
    if (!game)
        return errorAnswer(404, "This server holds no live game with that id: send its records to the server that "
                                "started it.");
    std::lock_guard<std::mutex> lock(game->mutex);
    // The id is public (listed, watched): only the token's holder sends the records.
    if (token != game->row.token)
        return errorAnswer(403, "Only the player sends a live game's records: add its token=.");
    const std::optional<std::int64_t> from =
        fromText ? parseInteger(*fromText, 0, static_cast<std::int64_t>(kMaxReplayBytes)) : std::nullopt;
    if (!from)
        return errorAnswer(400, "from is the offset in the stream of the first byte sent: a whole number.");
    try {
        if (game->row.unranked)
            return errorAnswer(422, game->why);
        const std::int64_t now = clock_.nowMs();
        // Sweep may not have run since the game went idle, so late records are caught here.
        if (!game->row.ended && now - game->row.updatedMs > limits_.idleMs)
            return unrank(*game, kIdle);
        const std::size_t held = game->stream.size();
        const std::size_t at = static_cast<std::size_t>(*from);
        // A gap can be filled by the client, so it is a 409 and not an unranking. It also keeps
        // held - at from wrapping and compare from throwing.
        if (at > held)
            return errorAnswer(409, "Bytes are missing: send the stream from byte " + std::to_string(held) + ".");
        // With 100 bytes held, from 90 and 25 bytes sent, the first 10 are compared with bytes 90
        // to 99 and the other 15 are fresh.
        const std::size_t resent = std::min(bytes.size(), held - at);
        if (game->stream.compare(at, resent, bytes, 0, resent) != 0)
            return unrank(*game, "The bytes sent again differ from those the server holds.");
        const std::string fresh = bytes.substr(resent);
        // After the end, only a retry of what is held is answered again.
        if (game->row.ended && !fresh.empty())
            return errorAnswer(409, "This live game has ended: nothing comes after its end record.");
        if (held + fresh.size() > kMaxReplayBytes)
            return unrank(*game, "The stream has grown past the largest replay.");
        std::string why;
        // Only fresh bytes are fed, because the check plays on from where it stopped; they join
        // the stream once it accepts them.
        if (!fresh.empty() && !game->check->feed(reinterpret_cast<const std::uint8_t*>(fresh.data()), fresh.size(), why))
            return unrank(*game, why);
        game->stream += fresh;
        const std::int64_t playedMs = static_cast<std::int64_t>(game->check->playedMs());
        // Ten seconds after the start, with aheadMs 1,500, up to 11,500 ms of play is accepted. A
        // pure retry adds no play and is not tested.
        if (!fresh.empty() && playedMs > now - game->row.startedMs + limits_.aheadMs)
            return unrank(*game, "The records ran ahead of the time since the game started: they were not played live.");
        const auto& carried = game->check->keys();
        // keysChecked lives in the game, so each carried key is compared once however many
        // requests follow.
        for (; game->keysChecked < carried.size(); ++game->keysChecked) {
            const auto& use = carried[game->keysChecked];
            if (use.key.bytes != keys_.key(game->row.token, use.epoch))
                return unrank(*game, "The records carry a key of epoch " + std::to_string(use.epoch) +
                                         " that this server did not give: the game went on without it.");
        }
        LiveRow& row = game->row;
        row.score = static_cast<std::int64_t>(game->check->score());
        row.stage = static_cast<std::int32_t>(game->check->stage());
        row.playedMs = playedMs;
        row.updatedMs = now;
        // Done once, at the end record: the size and hash are what refusalToRank later finds the
        // stream by.
        if (game->check->ended() && !row.ended) {
            row.ended = true;
            row.streamBytes = static_cast<std::int64_t>(game->stream.size());
            row.streamHash = sha256Hex(game->stream);
        }
        write(*game);
        // The write may have brought back an unranking made by another server.
        if (row.unranked)
            return errorAnswer(422, game->why);
        json keys = json::object();
        // Gives the key of the epoch being played and the next: at two and a half epochs of play,
        // keys 2 and 3. An ended game gets none.
        if (!row.ended)
            for (std::int64_t k = playedMs / kEpochMs; k <= lastEpochDue(playedMs); ++k)
                keys[std::to_string(k)] = keys_.hex(row.token, static_cast<std::uint32_t>(k));
        return jsonAnswer(200, {{"held", game->stream.size()},
                                {"playedMs", playedMs},
                                {"keys", keys},
                                {"ranked", true},
                                {"ended", row.ended}});
    } catch (const StoreError&) {
        return errorAnswer(503, kDatabaseDown);
    }
}

Answer LiveGames::key(const std::string& id, const std::optional<std::string>& epochText) {
    const std::optional<std::int64_t> epoch = epochText ? parseInteger(*epochText, 0, UINT32_MAX) : std::nullopt;
    if (!epoch)
        return errorAnswer(400, "epoch is a whole number from 0.");
    try {
        std::optional<LiveRow> row;
        std::string why;
        if (std::shared_ptr<Game> game = held(id)) {
            std::lock_guard<std::mutex> lock(game->mutex);
            // Copied under the lock, so the rest works on one consistent state without holding up
            // the game's records.
            row = game->row;
            why = game->why;
        } else {
            // A game started through another server sharing the database: its row says how far it is.
            row = store_.findLiveGame(id);
        }
        if (!row)
            return errorAnswer(404, kNoSuchGame);
        if (row->unranked)
            return errorAnswer(422, why.empty() ? "This live game is unranked: it gets no more keys." : why);
        // Epochs 0 and 1 are due from the start, so a refused epoch is at least 2 and the sentence
        // never names a negative one. Epoch 3 needs two full epochs of play, 0 and 1.
        if (*epoch > lastEpochDue(row->playedMs))
            return errorAnswer(403, "Not yet: send the play through epoch " + std::to_string(*epoch - 2) + " first.");
        return jsonAnswer(200, {{"epoch", *epoch}, {"key", keys_.hex(row->token, static_cast<std::uint32_t>(*epoch))}});
    } catch (const StoreError&) {
        return errorAnswer(503, kDatabaseDown);
    }
}

Answer LiveGames::list() {
    try {
        // Idle games held here are ended in the store before the open ones are read.
        sweep();
        json games = json::array();
        for (const LiveRow& row : store_.openLiveGames(std::nullopt, clock_.nowMs() - limits_.idleMs))
            games.push_back({{"id", row.id},
                             {"name", row.name.empty() ? "a player" : row.name},
                             {"score", row.score},
                             {"stage", row.stage},
                             {"playedMs", row.playedMs}});
        return jsonAnswer(200, {{"games", games}});
    } catch (const StoreError&) {
        return errorAnswer(503, kDatabaseDown);
    }
}

std::optional<std::string> LiveGames::refusalToRank(const std::string& token, const std::string& replay) {
    const std::optional<LiveRow> row = store_.findLiveGameOfToken(token);
    if (!row)
        return std::nullopt;
    if (row->unranked)
        return std::string("This game's live play was unranked, so its score is not.");
    if (!row->ended)
        return std::string("This game's live play has not ended: send its end record first.");
    // The file is its header, the stream, and the checksum's four bytes.
    const std::size_t size = static_cast<std::size_t>(row->streamBytes);
    // For a stream of 1,000 bytes in a replay of 1,020, the part compared is bytes 16 to 1,015.
    // The size test comes first, because the subtraction would wrap on a shorter replay.
    if (replay.size() < size + 4 || sha256Hex(replay.substr(replay.size() - 4 - size, size)) != row->streamHash)
        return std::string("The replay's records are not the ones this game sent live.");
    return std::string();
}

// A replay that carries no keys passes. The local key is derived only when the server's own does
// not match.
bool LiveGames::keysAreKnown(const std::string& token, std::uint64_t seed, const std::vector<CarriedKey>& keys) const {
    return std::all_of(keys.begin(), keys.end(), [&](const CarriedKey& carried) {
        return carried.key == keys_.key(token, carried.epoch) || carried.key == localEpochKey(seed, carried.epoch).bytes;
    });
}

}  // namespace zvserver
