"""The toolkit's clock, a signed 32-bit count of milliseconds, wraps from its largest value
to its smallest 24.8 days after start-up. Under libfaketime, whose offset file moves the
monotonic clock the toolkit reads while the game runs, the game's clock jumps to a few
seconds before the wrap: a game left alone across the wrap, and one paused across it,
still goes on to GAME OVER, and "n" then ends the process with status 0.

That the jump happened is checked, not assumed: libfaketime is mapped in the game's
process, and the game draws playing frames (each reads the clock; the stars fall in every
one, paused too) after the jump is seen and before the earliest moment the clock can
wrap, and again after the latest.

The sound stays off here (no audio device opens): its mixer would try to catch up with
the jump."""

import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import check  # noqa: E402
from test_game import game_over_shown, play_until_game_over, playing  # noqa: E402

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
WRAP_S = 2 ** 31 / 1000.0   # the game's clock wraps this many seconds after start-up
BEFORE_WRAP = 6             # seconds from the jump to the wrap, at least
CACHE_S = 1                 # libfaketime reads the offset file again after this many seconds
GAME_LIMIT = 110            # seconds for an unattended game to end, wrap included


def faked_clock(offset_file):
    """The game's environment: the clock read through libfaketime, re-reading the offset
    file every CACHE_S seconds; no audio device."""
    with open(offset_file, "w") as f:
        f.write("+0\n")
    return {
        "LD_PRELOAD": FAKETIME,
        "FAKETIME_TIMESTAMP_FILE": offset_file,
        "FAKETIME_CACHE_DURATION": str(CACHE_S),
        "ALSOFT_DRIVERS": "no-such-backend",
        "ASAN_OPTIONS": "verify_asan_link_order=0",  # a sanitizer build preloads libfaketime too
    }


def check_clock_library_loaded(game):
    with open("/proc/%d/maps" % game.proc.pid) as maps:
        check(os.path.basename(FAKETIME) in maps.read(),
              "libfaketime (%s) is not loaded in the game's process: its clock cannot jump" % FAKETIME)


def jump_to_before_wrap(game, offset_file, ready_at):
    """Moves the game's clock forward to BEFORE_WRAP seconds (or a little more) before the
    wrap. Returns (jumped, earliest, latest) in time.monotonic(): when the offset file was
    written, and the earliest and latest moment the game's clock can wrap. That clock
    started at glutInit, after game.started_at and before the window was up at ready_at."""
    now = time.monotonic()
    offset = int(WRAP_S - (now - game.started_at) - BEFORE_WRAP)
    with open(offset_file + ".new", "w") as f:
        f.write("+%ds\n" % offset)
    os.replace(offset_file + ".new", offset_file)
    return now, game.started_at + WRAP_S - offset, ready_at + WRAP_S - offset


def playing_screen(game, when):
    """A screenshot of the playing screen. A star passing over a boundary line can hide the
    line from one screenshot, so a few are allowed within a second."""
    return game.wait_for(playing, 1, "the playing screen %s" % when, interval=0.05)


def check_frames_drawn(game, not_before, not_after, when):
    """Fails unless the game draws a playing frame between not_before and not_after: two
    screenshots of the playing screen, both taken within that time, differ."""
    time.sleep(max(0.0, not_before - time.monotonic()))
    first = playing_screen(game, when)
    time.sleep(0.3)
    second = playing_screen(game, when)
    done = time.monotonic()
    check(done <= not_after, "the frames %s were seen %.1f s too late" % (when, done - not_after))
    check((first.pixels != second.pixels).any(), "the game drew no frame %s" % when)


def one_game(binary, pause_across):
    with tempfile.TemporaryDirectory(prefix="zv-clock-") as folder:
        offset_file = os.path.join(folder, "offset")
        with harness.Game(binary, time_limit=GAME_LIMIT + 40, env=faked_clock(offset_file)) as game:
            ready_at = time.monotonic()
            check_clock_library_loaded(game)
            game.key("Return")
            game.wait_for(playing, 10, "the playing screen after Enter")
            jumped, earliest, latest = jump_to_before_wrap(game, offset_file, ready_at)
            seen = jumped + CACHE_S + 0.5  # the game reads the clock in every frame
            check_frames_drawn(game, seen, earliest, "between the jump and the wrap")
            if pause_across:
                game.key("p")
                check(time.monotonic() < earliest, "the game was paused too late, at the wrap or after it")
            check_frames_drawn(game, latest, latest + 5, "after the wrap")
            if pause_across:
                playing_screen(game, "while paused across the wrap")
                game.key("p")
            started = time.monotonic()
            play_until_game_over(game, GAME_LIMIT, [])
            print("%s across the wrap (%.1f to %.1f s after the jump): game over %.0f s later"
                  % ("paused" if pause_across else "left alone", earliest - jumped, latest - jumped,
                     time.monotonic() - started))
            time.sleep(0.5)
            check(game_over_shown(game.shot()), "the game-over screen went away by itself")
            game.key("n")
            game.expect_clean_exit("n on the game-over screen")


def test(binary):
    if harness.uses_asan(binary):
        # After the jump a sanitizer build aborts at exit in a timed wait under libfaketime
        # ("The futex facility returned an unexpected error code"); the release build exits
        # cleanly. In that build the unit tests play across the wrap instead.
        raise harness.Skip("the clock jump of libfaketime needs the release build")
    one_game(binary, pause_across=False)
    one_game(binary, pause_across=True)


if __name__ == "__main__":
    harness.run(test)
