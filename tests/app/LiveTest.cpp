// Epochs and keys in play (rules 2): where a game re-keys, where its keys come from, what
// its replay carries, and the check of a game fed as it is played (LiveCheck).
#include "app/Game.h"
#include "app/LiveCheck.h"
#include "app/Verify.h"
#include "replay/RecordParser.h"
#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"
#include "sound/SoundSink.h"

#include "../support/GameSetUp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint64_t kSeed = 4242;

// A game played by a tool, frame by frame: Enter, then steering and fire now and then, 16
// and 17 ms frames, ended with "q" after `playMs`.
struct Played {
    explicit Played(std::uint32_t rules = kRulesVersion) {
        GameOptions options(kSeed, PlayedBy::Tool);
        options.rulesVersion = rules;
        game = std::make_unique<Game>(silence, options);
        game->nextGame(kSeed, "token");
    }
    void frame() {
        const std::uint64_t n = frames++;
        if (n == 0) game->recordKey('\r');
        if (n % 40 == 5) game->recordSpecial(n % 80 == 5 ? keys::Left : keys::Right, KeyAction::Press);
        if (n % 40 == 25) game->recordSpecial(n % 80 == 25 ? keys::Left : keys::Right, KeyAction::Release);
        if (n % 9 == 0) game->recordKey(' ');
        toolkitMs += n % 3 == 0 ? 16 : 17;
        game->update({toolkitMs, width, height});
    }
    void playFor(std::uint64_t playMs) {
        while (!game->inGame() || game->gamePlayMs() < playMs) frame();
        game->recordKey('q');
        frame();
    }

    Silence silence;
    std::unique_ptr<Game> game;
    std::uint64_t frames = 0;
    std::uint32_t toolkitMs = 1000;
    std::int32_t width = 800, height = 600;
};

EpochKey serverKey(std::uint32_t epoch) {
    EpochKey key;
    for (std::size_t i = 0; i < key.bytes.size(); ++i) key.bytes[i] = static_cast<std::uint8_t>(epoch * 31 + i);
    return key;
}

// Two games of the same inputs whose keys differ only at epoch 3 draw the same numbers up
// to the frame whose play time reaches 3 s, and other numbers from that frame on.
TEST(LiveTest, RekeyingChangesTheNumbersAtEpochBoundariesAndOnlyThere) {
    Played a, b;
    for (std::uint32_t epoch = 0; epoch < 8; ++epoch) {
        a.game->giveKey(epoch, serverKey(epoch));
        b.game->giveKey(epoch, epoch == 3 ? serverKey(99) : serverKey(epoch));
    }
    std::optional<std::uint64_t> firstDiffering;
    while (a.frames < 400) {
        a.frame();
        b.frame();
        const bool same = GameSetUp::random(*a.game).state() == GameSetUp::random(*b.game).state();
        if (!same && !firstDiffering) {
            firstDiffering = a.game->gamePlayMs();
            EXPECT_GE(a.game->gamePlayMs(), 3 * kEpochMs);
            EXPECT_LT(a.game->gamePlayMs() - 17, 3 * kEpochMs) << "the first frame at 3 s or past it";
        }
        if (a.game->gamePlayMs() < 3 * kEpochMs) {
            EXPECT_TRUE(same) << "at " << a.game->gamePlayMs() << " ms";
        }
    }
    ASSERT_TRUE(firstDiffering);
    // Each boundary re-keys: the journal holds one key an epoch, taken up where play reached it.
    const std::vector<replay::KeyUse>& keys = a.game->journal().keys();
    ASSERT_GE(keys.size(), 6u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].epoch, i);
        EXPECT_EQ(keys[i].key, serverKey(static_cast<std::uint32_t>(i)));
    }
}

// Where the keys come from: given ones while they last, then the seed's from the first epoch
// with none given, even where later ones were given; the replay carries whatever was used,
// and verifies with it.
TEST(LiveTest, AGameTakesGivenKeysThenLocalOnesAndItsReplayVerifies) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> given;
        std::optional<std::uint32_t> localFrom;
    } cases[] = {
        {"no server", {}, 0u},
        {"every key", {0, 1, 2, 3, 4, 5, 6, 7}, std::nullopt},
        {"keys stop after epoch 2", {0, 1, 2}, 3u},
        {"epoch 2's key missing", {0, 1, 3, 4, 5, 6, 7}, 2u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Played played;
        for (const std::uint32_t epoch : c.given) played.game->giveKey(epoch, serverKey(epoch));
        played.playFor(6500);
        EXPECT_EQ(played.game->keyedLocallyFrom(), c.localFrom);
        const Bytes& bytes = played.game->lastReplay();
        const replay::ReadResult read = replay::decode(bytes.data(), bytes.size());
        ASSERT_TRUE(read.ok()) << read.message;
        EXPECT_EQ(read.replay.rulesVersion, kRulesVersion);
        EXPECT_EQ(read.replay.keys, played.game->journal().keys());
        ASSERT_EQ(read.replay.keys.size(), 7u);
        for (const replay::KeyUse& use : read.replay.keys) {
            const bool local = c.localFrom && use.epoch >= *c.localFrom;
            EXPECT_EQ(use.key, local ? localEpochKey(kSeed, use.epoch) : serverKey(use.epoch)) << use.epoch;
        }
        const VerifyResult verified = verifyBytes(bytes.data(), bytes.size());
        EXPECT_EQ(verified.status, VerifyResult::Status::Agrees) << verified.refusal << " " << verified.divergedAt;
    }
}

TEST(LiveTest, NextGameForgetsTheKeysGivenAndRulesOneKeysNothing) {
    Played forgotten;
    forgotten.game->giveKey(0, serverKey(0));
    forgotten.game->nextGame(kSeed, "");
    forgotten.playFor(1500);
    EXPECT_EQ(forgotten.game->keyedLocallyFrom(), 0u);

    // Rules 1: the replay is format 1, carries no key and plays as the earlier rules did.
    Played earlier(1);
    earlier.game->giveKey(0, serverKey(0));
    earlier.playFor(6500);
    const Bytes& bytes = earlier.game->lastReplay();
    EXPECT_EQ(bytes.at(4), 1);
    EXPECT_TRUE(earlier.game->journal().keys().empty());
    EXPECT_EQ(earlier.game->keyedLocallyFrom(), std::nullopt);
    const VerifyResult verified = verifyBytes(bytes.data(), bytes.size());
    EXPECT_EQ(verified.status, VerifyResult::Status::Agrees);
    EXPECT_EQ(verified.rulesVersion, 1u);
}

// --- LiveCheck

// A recorded game's stream as a live client sends it: its records, then its end record.
struct Stream {
    Bytes file, records, end;
    std::vector<std::size_t> starts;  // where each record starts
    replay::Replay replay;
};

Stream streamOf(const Game& game) {
    Stream s;
    s.file = game.lastReplay();
    const Bytes& file = s.file;
    const Bytes& header = game.journal().headerBytes();
    s.records = game.journal().records();
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    s.end.assign(file.begin() + static_cast<std::ptrdiff_t>(header.size() + s.records.size()), file.end() - 4);
    s.replay = replay::decode(file.data(), file.size()).replay;
    replay::RecordParser parser(replay::kFormatVersion, kRulesVersion);
    replay::Record record;
    for (std::size_t at = 0; at < s.records.size();) {
        s.starts.push_back(at);
        EXPECT_EQ(parser.next(s.records.data(), s.records.size(), at, record), replay::RecordParser::Step::Record);
    }
    return s;
}

Stream playedStream(std::int32_t width = 800, std::int32_t height = 600) {
    Played played;
    for (std::uint32_t epoch = 0; epoch < 6; ++epoch) played.game->giveKey(epoch, serverKey(epoch));
    played.width = width;
    played.height = height;
    played.playFor(12000);
    return streamOf(*played.game);
}

// Fed in chunks of whole records, of any size, the check agrees with the whole file's.
TEST(LiveTest, LiveCheckFedInChunksAgreesWithTheWholeFile) {
    const Stream s = playedStream();
    const VerifyResult whole = verifyBytes(s.file.data(), s.file.size());
    ASSERT_EQ(whole.status, VerifyResult::Status::Agrees);
    for (const std::size_t recordsAChunk : {std::size_t{1}, std::size_t{7}, s.starts.size()}) {
        SCOPED_TRACE(recordsAChunk);
        LiveCheck check(kSeed, "token", std::make_pair(800, 600));
        std::string why;
        for (std::size_t i = 0; i < s.starts.size(); i += recordsAChunk) {
            const std::size_t from = s.starts[i];
            const std::size_t to = i + recordsAChunk < s.starts.size() ? s.starts[i + recordsAChunk] : s.records.size();
            ASSERT_TRUE(check.feed(s.records.data() + from, to - from, why)) << why;
            EXPECT_FALSE(check.ended());
        }
        ASSERT_TRUE(check.feed(s.end.data(), s.end.size(), why)) << why;
        EXPECT_TRUE(check.ended());
        EXPECT_EQ(check.score(), whole.score);
        EXPECT_EQ(check.stage(), whole.stage);
        EXPECT_EQ(check.frames(), whole.frames);
        EXPECT_EQ(check.playedMs(), whole.playMs);
        EXPECT_EQ(check.keys(), s.replay.keys);
        // Nothing after the end.
        EXPECT_FALSE(check.feed(s.end.data(), 1, why));
        EXPECT_NE(why.find("after the end"), std::string::npos) << why;
    }
}

// Each way a stream goes wrong is named in one sentence, and nothing more is taken after it.
TEST(LiveTest, LiveCheckNamesWhatGoesWrong) {
    const Stream s = playedStream();
    Stream rekeyed = s;
    rekeyed.replay.keys.at(2).key.bytes[0] ^= 1;  // another key for epoch 2
    {
        const Bytes file = replay::encode(rekeyed.replay);
        const std::size_t header = file.size() - 4 - s.end.size() - s.records.size();
        rekeyed.records.assign(file.begin() + static_cast<std::ptrdiff_t>(header), file.end() - 4 - static_cast<std::ptrdiff_t>(s.end.size()));
    }
    const Stream resized = playedStream(1024, 768);
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<std::pair<int, int>> field;
        const char* says;
    } cases[] = {
        {"a divergence", rekeyed.records, std::nullopt, "diverges from the records at frame"},
        {"another field", resized.records, std::make_pair(800, 600), "field of 1024 x 768 at frame 1; it must be 800 x 600"},
        {"another field, none required", resized.records, std::nullopt, ""},
        {"a partial record", Bytes(s.records.begin(), s.records.begin() + static_cast<std::ptrdiff_t>(s.starts[3] + 1)),
         std::nullopt, "cut short"},
        {"a key cut short", Bytes(s.records.begin(), s.records.begin() + 10), std::nullopt, "inside a key record"},
        {"not records", Bytes{0x07}, std::nullopt, "malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveCheck check(kSeed, "token", c.field);
        std::string why;
        const bool taken = check.feed(c.bytes.data(), c.bytes.size(), why);
        if (*c.says == '\0') {
            EXPECT_TRUE(taken) << why;
            continue;
        }
        EXPECT_FALSE(taken);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        std::string again;
        EXPECT_FALSE(check.feed(s.records.data(), 0, again));
        EXPECT_EQ(again, why);
    }
}

}  // namespace
