"""Full screen fills the screen: on a 1280 x 1024 screen the 800 x 600 field is drawn scaled
by 1.6 to 1280 x 960 and centred, black bands of 32 rows above and below. The title's
caption in full screen (--fullscreen) is the 800 x 600 window's (after F11) scaled and
moved as the field is; F11 during play brings full screen back with the field's edge lines
(y 50 and 550) and the level caption where the scaled field puts them, nothing outside it."""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import CYAN, WHITE, check  # noqa: E402
from test_game import playing  # noqa: E402

SCREEN = (1280, 1024)
SCALE = 1.6
FIELD = (0, 32, 1280, 992)        # x0, y0, x1, y1 of the scaled field, y up


def scaled(box):
    x0, y0, x1, y1 = box
    return (FIELD[0] + x0 * SCALE, FIELD[1] + y0 * SCALE, FIELD[0] + x1 * SCALE, FIELD[1] + y1 * SCALE)


def near(found, expected, slack):
    return found is not None and all(abs(f - e) <= slack for f, e in zip(found, expected))


def scaled_rows():
    return [int(FIELD[1] + y * SCALE) for y in (50, 550)]


def scaled_play(shot):
    """The white edge lines of the field, drawn across the whole screen's width."""
    return all(any(shot.count(0, row, SCREEN[0], row + 1, WHITE) >= SCREEN[0] - 4 for row in range(y - 3, y + 2))
               for y in scaled_rows())


def outside_field_lit(shot):
    return shot.lit(0, 0, SCREEN[0], FIELD[1]) + shot.lit(0, FIELD[3], SCREEN[0], SCREEN[1])


def test(binary):
    with harness.Game(binary, time_limit=90, args=["--fullscreen"],
                      screen="%dx%dx24" % SCREEN) as game:
        game.wait_for(lambda s: game.window_size() == SCREEN, 10, "a window of the screen's size %s" % (SCREEN,))
        game.wait_frames()
        full = game.shot()
        game.key("F11")
        game.wait_for(lambda s: game.window_size() == (800, 600), 10, "the 800 x 600 window after F11")
        window = game.wait_for(lambda s: s.extent(0, 0, 800, 600, CYAN) is not None, 10, "the title in the window")
        # The caption in the window, one unit a pixel, scaled and moved as the field is.
        expected = scaled(window.extent(0, 0, 800, 600, CYAN))
        found = full.extent(0, 0, SCREEN[0], SCREEN[1], CYAN)
        check(near(found, expected, 4), "the title's caption in full screen spans %s, the window's scaled %s"
              % (found, expected))
        check(abs((found[0] + found[2]) / 2 - SCREEN[0] / 2) <= 3, "the title is not centred across the screen: %s"
              % (found,))
        check(outside_field_lit(full) == 0, "the title draws outside the scaled field")

        # Full screen during play, as F11 brings it.
        game.key("Return")
        game.wait_for(playing, 10, "the playing screen in the window")
        game.key("F11")
        game.wait_for(lambda s: game.window_size() == SCREEN, 10, "full screen again after F11 in play")
        shot = game.wait_for(scaled_play, 10, "the field's edge lines at y 50 and 550 scaled (rows %s)"
                             % (scaled_rows(),))
        check(outside_field_lit(shot) == 0, "play draws outside the scaled field")
        check(shot.lit(SCREEN[0] - 200, FIELD[3] - 60, SCREEN[0], FIELD[3]) > 20,
              "no level caption at the right of the scaled field's top")
        game.key("q")
        game.expect_clean_exit("q in full screen")


if __name__ == "__main__":
    harness.run(test)
