"""The title screen in a real window: captions where and how they are drawn, and its keys."""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import CYAN, ORANGE, TITLE_BLUE, WHITE, check  # noqa: E402

# (what, colour, band y0..y1, the caption's left x) of the centred captions. A stroke may
# start a little inside the glyph cell, so the first lit column may lie a few units right
# of the caption's x (and one unit left of it, where a line's end pixel rounds that way).
CENTRED = [
    (":ZOLGA VIRADE:", CYAN, 400, 453, 134),
    ("THE ONLY THING BETWEEN ...", TITLE_BLUE, 360, 381, 73),
    ("OF INVADING ZOLGAS ...", TITLE_BLUE, 330, 351, 180),
    ("IS YOUR SPACESHIP", TITLE_BLUE, 300, 321, 279),
    ("PRESS ENTER TO PLAY", ORANGE, 200, 221, 265),
]


def check_captions(shot):
    for what, colour, y0, y1, left in CENTRED:
        box = shot.extent(0, y0 - 1, 800, y1, colour)
        check(box is not None, "caption %r: no %s pixels in y %d..%d" % (what, colour, y0, y1))
        x0, _, x1, _ = box
        check(left - 1 <= x0 <= left + 16, "caption %r starts at x %d, expected about %d" % (what, x0, left))
        check(abs((x0 + x1) / 2 - 400) <= 10, "caption %r spans x %d..%d: not centred on 400" % (what, x0, x1))
        check(shot.count(0, y0 - 1, 800, y1, colour) > 150,
              "caption %r: too few pixels to be a caption" % what)
    # Each centred caption keeps to its own band: nothing of its colour between the bands.
    check(shot.count(0, 222, 800, 299, TITLE_BLUE) + shot.count(0, 222, 800, 299, ORANGE) == 0,
          "stray caption pixels between the subtitle and the prompt")
    # The credit line at (25, 10) with the encircled-C mark just left of it, white.
    check(shot.count(25, 9, 500, 34, WHITE) > 150, "credit line missing at (25, 10)")
    check(shot.count(0, 5, 25, 34, WHITE) > 20, "the encircled-C mark is missing left of the credit line")
    check(shot.count(0, 40, 800, 600, WHITE) == 0, "white pixels outside the credit line")


def test(binary):
    with harness.Game(binary, time_limit=50) as game:
        check(game.window_title() == "Zolga Virade", "window title is %r" % game.window_title())
        check(game.window_size() == (800, 600), "window size is %s, expected (800, 600)" % (game.window_size(),))

        title = game.shot()
        check_captions(title)

        # Upper-case Q is not quit, and no other key leaves the title screen.
        game.key("Q", "y", "n", "space", "p")
        game.wait_frames()
        game.assert_alive("after Q on the title screen")
        check_captions(game.shot())

        # Enter starts play: the title captions are no longer drawn. (The cyan flank aliens
        # of play stand below y 439 and above 453, so that band tells the title apart.)
        game.key("Return")
        game.wait_for(lambda s: s.count(0, 200, 800, 221, ORANGE) == 0, 10, "the prompt to go after Enter")
        gone = game.shot()
        check(gone.count(0, 300, 800, 381, TITLE_BLUE) == 0, "the title's subtitle is still drawn after Enter")
        check(gone.count(140, 441, 660, 453, CYAN) < 5, "the title caption is still drawn after Enter")

        # Lower-case q ends the game at once, cleanly.
        game.key("q")
        game.expect_clean_exit("q on the playing screen")


if __name__ == "__main__":
    harness.run(test)
