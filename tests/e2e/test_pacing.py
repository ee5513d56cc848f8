"""The desktop paces its frames: under Xvfb, which gives no vertical sync, play draws at
most 60 frames a second and a paused game at most 20. Each game's replay holds every frame
it drew, so the count is the game's own, and the wall time around the game (from before
Enter to after the game's exit) is longer than its play: only an upper bound is checked,
which a busy machine cannot break. A game drawing back to back (as before pacing, or with
ZV_UNPACED=1) draws hundreds a second there."""

import os
import re
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import check  # noqa: E402
from test_command_line import run_without_display  # noqa: E402

PLAY_FPS = 60   # the pace where the driver gives no vertical sync
STILL_FPS = 20  # the pace of a still screen
SLACK = 1.1     # the timer's millisecond steps


def frames_of_game(binary, keys, seconds):
    """Plays one game: `keys` typed at once on the title, `seconds` waited, q; answers the
    frames its replay holds and the wall time the game can have lasted at most."""
    with tempfile.TemporaryDirectory(prefix="zv-data-home-") as home:
        with harness.Game(binary, time_limit=60 + seconds, env={"XDG_DATA_HOME": home}) as game:
            began = time.monotonic()
            game.key(*keys)
            time.sleep(seconds)
            game.key("q")
            game.expect_clean_exit("q during play")
            wall = time.monotonic() - began
        code, out, err = run_without_display(binary, "--verify",
                                             os.path.join(home, "zolga-virade", "replays", "last.zvr"))
        summary = re.match(r"score \d+ stage \d+ frames (\d+) time", out)
        check(code == 0 and summary is not None, "the game's replay did not verify: %d %r %r" % (code, out, err))
        return int(summary.group(1)), wall


def test(binary):
    cases = [
        ("play", ["Return"], PLAY_FPS),
        ("a paused game", ["Return", "p"], STILL_FPS),
    ]
    for what, keys, fps in cases:
        frames, wall = frames_of_game(binary, keys, 5)
        print("%s: %d frames in at most %.1f s (%.0f a second or more)" % (what, frames, wall, frames / wall))
        # A paused game's first frames may come at play's pace until the pause is applied.
        bound = fps * wall * SLACK + (PLAY_FPS if fps != PLAY_FPS else 0) + 5
        check(frames <= bound, "%s drew %d frames in %.1f s: more than %d a second" % (what, frames, wall, fps))


if __name__ == "__main__":
    harness.run(test)
