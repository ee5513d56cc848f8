"""The title's demo in a real window, on a clock running ten times as fast (libfaketime), so
that the title's 20 idle seconds take two: the demo comes with "DEMO" above the field, a key
brings back the title without starting a game, and with --no-demo the title stays."""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bot  # noqa: E402
import harness  # noqa: E402
from harness import ORANGE, check  # noqa: E402

RATE = 10


def title_shown(shot):
    return shot.count(0, 200, 800, 221, ORANGE) > 150


def demo_shown(shot):
    # The recorded game's field, with the orange caption in the band above its top line.
    return bot.playing(shot) and shot.count(0, 555, 800, 600, ORANGE) > 30


def test(binary):
    with harness.Game(binary, time_limit=60, env=bot.slow_clock_env(RATE)) as game:
        game.wait_for(title_shown, 10, "the title screen")
        game.wait_for(demo_shown, 20, "the demo after 20 idle seconds of the game's clock", interval=0.2)
        game.key("Return")
        game.wait_for(title_shown, 5, "the title after a key in the demo")
        time.sleep(0.5)
        shot = game.shot()
        check(title_shown(shot) and not bot.playing(shot), "Enter in the demo started a game")
        game.key("q")
        game.expect_clean_exit("q on the title")

    with harness.Game(binary, time_limit=60, env=bot.slow_clock_env(RATE), args=["--no-demo"]) as game:
        game.wait_for(title_shown, 10, "the title screen")
        time.sleep(4)  # 40 s of the game's clock
        check(title_shown(game.shot()), "the title went away with --no-demo")
        game.key("q")
        game.expect_clean_exit("q on the title")


if __name__ == "__main__":
    harness.run(test)
