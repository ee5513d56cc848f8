"""A window that goes away during play pauses the game, as "p" does, until the player
presses "p"; on the title screen it changes nothing."""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import ORANGE, check  # noqa: E402
from test_playing import alien_mask, boundary_line  # noqa: E402


def moved(game, seconds=1.0):
    """Alien pixels that changed over the seconds (a paused field changes almost none)."""
    a = game.shot()
    time.sleep(seconds)
    b = game.shot()
    return int((alien_mask(a) != alien_mask(b)).sum())


def test(binary):
    with harness.Game(binary, time_limit=60) as game:
        # The title screen carries on as it was.
        game.hide()
        time.sleep(0.5)
        game.show()
        game.wait_frames()
        check(game.shot().count(0, 200, 800, 221, ORANGE) > 150, "the title's prompt is gone after a hide")

        game.key("Return")
        game.wait_for(lambda s: boundary_line(s, 50), 10, "the playing screen after Enter")
        game.wait_frames(0.3)
        game.hide()
        time.sleep(1.0)
        game.show()
        game.wait_frames(0.3)
        for look in range(3):
            changed = moved(game)
            check(changed <= 12, "look %d after the window came back: %d alien pixels changed, "
                  "expected the game paused" % (look + 1, changed))

        game.key("p")
        game.wait_frames(0.3)
        check(moved(game) > 12, "the aliens did not move again after p")
        game.key("q")
        game.expect_clean_exit("q during play")


if __name__ == "__main__":
    harness.run(test)
