// A made-up game of realistic input for measuring and exercising replay files: 60
// frames a second of 16 and 17 ms steps, an input change about every ten frames
// (steering, firing, now and then pausing or a resize), a checkpoint every five seconds,
// and under rules that re-key, each epoch's key where the game takes it up.
#pragma once

#include "replay/Replay.h"
#include "rules/EpochKey.h"
#include "rules/Random.h"
#include "rules/RulesVersion.h"

#include <cstdint>

namespace synthetic {

inline replay::Replay game(std::uint32_t seconds, std::uint64_t seed = 7, std::uint32_t rules = kRulesVersion) {
    using replay::Input;
    constexpr std::uint16_t kLeft = 100, kRight = 102;  // GLUT's arrow codes
    Random random(seed, 1);
    replay::Replay r;
    r.rulesVersion = rules;
    r.gameVersion = "1.0.0";
    r.seed = seed;
    std::uint64_t elapsedMs = 0, sinceCheckpoint = 0, score = 0;
    std::uint16_t held = 0;
    // Three frames in every 60 ms, as at 60 frames a second: 17, 17, 16 in some order.
    while (elapsedMs < std::uint64_t{seconds} * 1000) {
        replay::Frame frame;
        frame.stepMs = 16 + (random.below(3) != 0 ? 1 : 0);
        if (random.below(10) == 0) {
            const std::uint32_t pick = random.below(20);
            if (pick < 8) {
                if (held != 0) frame.inputs.push_back({Input::Kind::SpecialUp, held, 0});
                held = pick < 4 ? kLeft : kRight;
                frame.inputs.push_back({Input::Kind::SpecialDown, held, 0});
            } else if (pick < 17) {
                frame.inputs.push_back({Input::Kind::Key, ' ', 0});
            } else if (pick == 17) {
                frame.inputs.push_back({Input::Kind::Key, 'p', 0});
            } else if (pick == 18) {
                frame.inputs.push_back({Input::Kind::Resize, 800, 600});
            } else {
                frame.inputs.push_back({Input::Kind::Hidden, 0, 0});
            }
        }
        const bool keyDue = r.frames.empty() || (elapsedMs + frame.stepMs) / kEpochMs > elapsedMs / kEpochMs;
        if (rulesRekey(rules) && keyDue) {
            const auto epoch = static_cast<std::uint32_t>(r.frames.empty() ? 0 : (elapsedMs + frame.stepMs) / kEpochMs);
            r.keys.push_back({epoch, r.frames.size(), localEpochKey(seed, epoch)});
        }
        elapsedMs += frame.stepMs;
        sinceCheckpoint += frame.stepMs;
        r.frames.push_back(frame);
        if (sinceCheckpoint >= replay::kCheckpointEveryMs) {
            sinceCheckpoint = 0;
            score += 10 * random.below(300);
            r.checkpoints.push_back({r.frames.size(), score, (std::uint64_t{random.next()} << 32) | random.next()});
        }
    }
    r.finalScore = score;
    r.finalStage = 1 + seconds / 90;
    return r;
}

}  // namespace synthetic
