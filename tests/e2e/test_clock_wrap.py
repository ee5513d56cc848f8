"""The toolkit's clock, a signed 32-bit count of milliseconds, wraps from its largest value
to its smallest after 24.8 days of running. Under libfaketime, whose offset file moves the
monotonic clock the toolkit reads while the game runs, the game's clock jumps to a few
seconds before the wrap: a game left alone across the wrap, and one paused across it,
still goes on to GAME OVER, and "n" then ends the process with status 0.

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
GAME_LIMIT = 110            # seconds for an unattended game to end, wrap included


def faked_clock(offset_file):
    """The game's environment: the clock read through libfaketime, re-reading the offset
    file every second; no audio device."""
    with open(offset_file, "w") as f:
        f.write("+0\n")
    return {
        "LD_PRELOAD": FAKETIME,
        "FAKETIME_TIMESTAMP_FILE": offset_file,
        "FAKETIME_CACHE_DURATION": "1",
        "ALSOFT_DRIVERS": "no-such-backend",
        "ASAN_OPTIONS": "verify_asan_link_order=0",  # a sanitizer build preloads libfaketime too
    }


def jump_to_before_wrap(game, offset_file):
    """Moves the game's clock forward to BEFORE_WRAP seconds (or a little more) before the
    wrap; the game sees it within a second. Returns the time.monotonic() of the wrap at
    the latest, give or take the game's start-up."""
    now = time.monotonic()
    offset = int(WRAP_S - (now - game.started_at) - BEFORE_WRAP)
    with open(offset_file + ".new", "w") as f:
        f.write("+%ds\n" % offset)
    os.replace(offset_file + ".new", offset_file)
    return game.started_at + WRAP_S - offset


def one_game(binary, pause_across):
    with tempfile.TemporaryDirectory(prefix="zv-clock-") as folder:
        offset_file = os.path.join(folder, "offset")
        with harness.Game(binary, time_limit=GAME_LIMIT + 40, env=faked_clock(offset_file)) as game:
            game.key("Return")
            game.wait_for(playing, 10, "the playing screen after Enter")
            wrap_at = jump_to_before_wrap(game, offset_file)
            if pause_across:
                time.sleep(2.5)          # the jump is seen by now
                game.key("p")
                time.sleep(max(0.0, wrap_at - time.monotonic()) + 3)
                check(playing(game.shot()), "the paused game left the playing screen")
                game.key("p")
            started = time.monotonic()
            play_until_game_over(game, GAME_LIMIT, [])
            print("%s across the wrap: game over %.0f s later"
                  % ("paused" if pause_across else "left alone", time.monotonic() - started))
            check(time.monotonic() > wrap_at, "the game ended before its clock wrapped")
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
