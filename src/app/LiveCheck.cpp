/*
 * Replays a game from its record bytes while it is still going on and stops at the first
 * disagreement. feed() has the parser cut the bytes into records and hands each to Play::take,
 * which gives keys to the private Game, plays frames through Play::frame and compares checkpoints
 * and the end with what that Game computed. The records must come in the order they were written:
 * a key before the frame that takes it up, a checkpoint straight after the frame that made it. The
 * first failure is kept and answers every later feed.
 */
#include "app/LiveCheck.h"

#include "app/Game.h"
#include "app/ReplayPlayer.h"
#include "replay/RecordParser.h"
#include "rules/RulesVersion.h"
#include "sound/SoundSink.h"

struct LiveCheck::Play {
    Play(std::uint64_t seed, std::string token, std::optional<std::pair<int, int>> field)
        : game(silence, GameOptions(seed, PlayedBy::Replay)), field(field), records(replay::kFormatVersion, kRulesVersion) {
        game.nextGame(seed, std::move(token));
    }

    // One record: false, with why, when it is not what the game computes.
    bool take(const replay::Record& record, std::string& why);
    bool frame(const replay::Frame& frame, std::string& why);
    bool diverged(std::string what, std::string& why);

    // Must stay declared before game, whose constructor is given it: members are built in
    // declaration order, whatever order the initialiser list has.
    Silence silence;
    Game game;
    std::optional<std::pair<int, int>> field;
    replay::RecordParser records;
    std::vector<replay::KeyUse> keys;
    std::optional<replay::Checkpoint> made;  // the last frame's, until its record comes
    std::uint32_t toolkitMs = 0;
    // The size stays as it is until a resize record changes it, since the Recorder writes one only
    // in a game's first frame or on a change.
    std::int32_t width = 800, height = 600;
    bool gameEnded = false;  // the game computed its end
    bool ended = false;      // and the end record agreed
    std::string failure;     // once a feed has failed
};

bool LiveCheck::Play::diverged(std::string what, std::string& why) {
    why = "The game diverges from the records at frame " + std::to_string(records.frames()) + ": " + std::move(what) + ".";
    return false;
}

bool LiveCheck::Play::take(const replay::Record& record, std::string& why) {
    using Kind = replay::Record::Kind;
    // A checkpoint the game made must be answered by the very next record. It may still be open
    // when a feed ends; the next feed then has to begin with it.
    if (made && record.kind != Kind::Checkpoint) return diverged("the game made a checkpoint the records do not have", why);
    switch (record.kind) {
        case Kind::Key:
            keys.push_back(record.key);
            game.giveKey(record.key.epoch, record.key.key);
            return true;
        case Kind::Checkpoint:
            if (!made || !(*made == record.checkpoint)) return diverged("its checkpoint differs", why);
            // Cleared once matched, so that a second checkpoint record for the same frame finds
            // nothing to match and diverges.
            made.reset();
            return true;
        case Kind::End:
            // The end record is believed only after a frame in which the game itself ended; score
            // and stage must then agree as well.
            if (!gameEnded) return diverged("the records end with the game still on", why);
            if (record.finalScore != game.session().score || record.finalStage != game.session().level)
                return diverged("its end differs", why);
            ended = true;
            return true;
        case Kind::Frame:
            return frame(record.frame, why);
    }
    return true;
}

bool LiveCheck::Play::frame(const replay::Frame& recorded, std::string& why) {
    if (gameEnded) return diverged("a frame after the game ended", why);
    for (const replay::Input& input : recorded.inputs) {
        // Checked before any input is applied, so a frame with a wrong window size is never
        // played. Without a field, every size is accepted.
        if (field && input.kind == replay::Input::Kind::Resize &&
            (input.value != field->first || input.height != field->second)) {
            why = "The game is played on a field of " + std::to_string(input.value) + " x " +
                  std::to_string(input.height) + " at frame " + std::to_string(records.frames()) + "; it must be " +
                  std::to_string(field->first) + " x " + std::to_string(field->second) + ".";
            return false;
        }
    }
    // Unsigned, so the sum wraps modulo 2^32 in a long game, as it does in ReplayPlayer::step.
    toolkitMs += recorded.stepMs;
    applyInputs(game, recorded, width, height);
    const FrameResult result = game.update({toolkitMs, width, height});
    // The first frame has to carry the input that starts the game. A game that both starts and
    // finishes within it is let through by the result.finished test.
    if (records.frames() == 1 && !game.inGame() && !result.finished) return diverged("it starts no game", why);
    const std::vector<replay::KeyUse>& used = game.journal().keys();
    // Each key is handed over before its frame, so after the frame the game must have taken up
    // exactly as many as have come: with two keys received and one used, the records gave a key
    // too early and the check fails.
    if (used.size() != keys.size() || (!used.empty() && !(used.back() == keys.back())))
        return diverged("the game took up other keys than the records carry", why);
    made = result.checkpoint;
    gameEnded = result.finished.has_value();
    return true;
}

LiveCheck::LiveCheck(std::uint64_t seed, std::string token, std::optional<std::pair<int, int>> field)
    : play(std::make_unique<Play>(seed, std::move(token), field)) {}

// Defined here because unique_ptr needs the complete Play to delete it, and the header only
// declares that type.
LiveCheck::~LiveCheck() = default;

bool LiveCheck::feed(const std::uint8_t* bytes, std::size_t size, std::string& why) {
    Play& p = *play;
    // An empty failure means none so far, so every path that fails must put a sentence in why,
    // which is stored below.
    if (!p.failure.empty()) {
        why = p.failure;
        return false;
    }
    std::size_t at = 0;
    replay::Record record;
    while (at < size) {
        bool ok = false;
        // The parser moves at past each record it reads, which is what brings the loop to its end.
        switch (p.records.next(bytes, size, at, record)) {
            case replay::RecordParser::Step::Record: ok = p.take(record, why); break;
            // No partial record is carried over to the next call: one split between two feeds
            // fails the check for good.
            case replay::RecordParser::Step::NeedMore:
                why = "The records are cut short: " + p.records.problem() + "; send whole records.";
                break;
            case replay::RecordParser::Step::Malformed: why = "The records are malformed: " + p.records.problem() + "."; break;
            case replay::RecordParser::Step::TooLong: why = "The game runs past the two hours of play a replay may hold."; break;
        }
        if (!ok) {
            p.failure = why;
            return false;
        }
    }
    return true;
}

// Time and frames are counted by the parser from the records, while score and stage below are read
// from the game played here.
std::uint64_t LiveCheck::playedMs() const { return play->records.playedMs(); }
std::uint64_t LiveCheck::frames() const { return play->records.frames(); }
std::uint64_t LiveCheck::score() const { return play->game.session().score; }
std::uint32_t LiveCheck::stage() const { return play->game.session().level; }
bool LiveCheck::ended() const { return play->ended; }
const std::vector<replay::KeyUse>& LiveCheck::keys() const { return play->keys; }
