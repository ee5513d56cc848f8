/*
 * Turns clock readings into elapsed milliseconds that move a replay on, while a live game gets the
 * raw reading and unwraps it itself.
 */
#include "app/FrameDriver.h"

FrameResult FrameDriver::live(Game& game, int width, int height) {
    return game.update({source(), width, height});
}

ReplayFrame FrameDriver::replay(ReplayPlayer& player, Game& game, WatchSpeed speed) {
    // Read even while paused, so the paused time is used up and resuming does not jump ahead.
    const std::uint64_t elapsed = stepTo(unwrapped.read(source()));
    if (speed == WatchSpeed::Paused) return {false, player.finished()};
    if (!player.finished()) {
        // The enum's value is the multiplier: 16 ms at Fast plays 64.
        player.watch(elapsed * static_cast<std::uint64_t>(speed));
    } else if (!player.diverged() && game.screen() != ScreenState::Playing) {
        // The last screen's captions finish fading in on the watched clock; play itself
        // never goes on past the replay.
        player.toolkitMs += static_cast<std::uint32_t>(elapsed);
        game.update({player.toolkitMs, player.width, player.height});
    }
    return {true, player.finished()};
}

ReplayFrame FrameDriver::replayAt(std::int64_t now, ReplayPlayer& player) {
    player.watch(stepTo(now));
    return {true, player.finished()};
}

std::uint64_t FrameDriver::stepTo(std::int64_t now) {
    // Readings of 1000 then 1016 give 0, then 16.
    const std::uint64_t step = started ? static_cast<std::uint64_t>(now - last) : 0;
    started = true;
    last = now;
    return step;
}
