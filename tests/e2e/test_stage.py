"""Stage 1 cleared in a real window by the bot, which plays from screenshots only; then the
stage report's six lines, and Enter for level 2 with a new formation.

The game runs on a clock slowed to a quarter of real time (libfaketime), so that the bot's turn, a
screenshot and a few keys, is short next to the aliens' moves even on a loaded machine.
A bot that loses all three ships presses y and plays again, within the test's limit."""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bot  # noqa: E402
import harness  # noqa: E402
from harness import ORANGE, WHITE, check  # noqa: E402

CLOCK_RATE = 0.25
TIME_LIMIT = 900             # the whole test
CLEAR_LIMIT = 840            # for the bot to clear the stage, games lost on the way included
YELLOW = bot.REPORT_YELLOW
LEVEL_BOX = (600, 555, 800, 600)   # the HUD's "LEVEL n", right-aligned to x = 790 at y = 560

# The report's lines: text, colour, baseline y, and the x it starts from (None: centred on 400).
REPORT_LINES = [
    ("STAGE 1 COMPLETED", YELLOW, 500, None),
    ("SHOTS FIRED: n", YELLOW, 450, 200),
    ("ENEMIES DESTROYED: n", YELLOW, 410, 200),
    ("ACCURACY: n%", YELLOW, 370, 200),
    ("BONUS: n", YELLOW, 330, 200),
    ("PRESS ENTER TO CONTINUE", ORANGE, 270, None),
]
GLYPH_HEIGHT = 26


def text_rows(shot):
    """(first y, last y) of each run of rows holding the report's yellow or orange."""
    lit = shot.mask(0, 100, 800, 545, YELLOW) | shot.mask(0, 100, 800, 545, ORANGE)
    rows = [y + 100 for y in range(lit.shape[0]) if lit[y].any()]
    runs = []
    for y in rows:
        if runs and y == runs[-1][1] + 1:
            runs[-1][1] = y
        else:
            runs.append([y, y])
    return [tuple(r) for r in runs]


def check_report(shot):
    runs = text_rows(shot)
    check(len(runs) == 6, "the stage report shows %d lines of text (rows %s), expected 6" % (len(runs), runs))
    for (what, colour, y, left), (low, high) in zip(REPORT_LINES, runs[::-1]):
        check(y - 1 <= low <= y + 1 and y + GLYPH_HEIGHT - 2 <= high <= y + GLYPH_HEIGHT + 1,
              "the report line %r spans y %d..%d, expected %d..%d" % (what, low, high, y, y + GLYPH_HEIGHT))
        box = shot.extent(0, low, 800, high + 1, colour)
        check(box is not None and shot.count(0, low, 800, high + 1, colour) > 100,
              "the report line %r at y %d is not in %s" % (what, y, colour))
        if left is None:
            check(abs((box[0] + box[2]) / 2 - 400) <= 12,
                  "the report line %r spans x %d..%d, expected it centred on 400" % (what, box[0], box[2]))
        else:
            check(left - 1 <= box[0] <= left + 3,
                  "the report line %r starts at x %d, expected %d" % (what, box[0], left))


def level_glyphs(shot):
    """The HUD's level caption as a white mask cropped to its extent."""
    box = shot.extent(*LEVEL_BOX, WHITE)
    check(box is not None, "no level caption in the HUD")
    return shot.mask(box[0], box[1], box[2] + 1, box[3] + 1, WHITE), box


def check_level_2(first, later):
    """"LEVEL 2" where "LEVEL 1" was: the same place and the same "LEVEL " strokes, and a
    last glyph with the 2's top and bottom bars and its upper right stroke, none of which
    a 1 has."""
    one, box1 = level_glyphs(first)
    two, box2 = level_glyphs(later)
    check(box2[0] == box1[0] and box2[1] == box1[1] and box2[3] == box1[3],
          "the level caption moved: %s, then %s" % (box1, box2))
    prefix = two.shape[1] - 20  # every glyph but the last
    check(prefix > 60 and (one[:, :prefix] == two[:, :prefix]).all(),
          "the level caption's \"LEVEL \" changed after Enter")
    digit = two[:, -17:]  # the 2 is 16 units wide, drawn on 17 pixels
    rows, cols = digit.shape
    bars = [int(digit[r].sum()) for r in (0, 1, rows - 2, rows - 1)]
    check(max(bars[:2]) >= 14 and max(bars[2:]) >= 14 and digit[rows * 3 // 4, cols - 1],
          "the level caption's last glyph is not a 2 (bars of %s pixels)" % bars)


def test(binary):
    with harness.Game(binary, time_limit=TIME_LIMIT, env=bot.slow_clock_env(CLOCK_RATE)) as game:
        game.key("Return")
        first = game.wait_for(bot.playing, 10, "the playing screen after Enter")
        started = time.monotonic()
        player = bot.Bot(game, CLOCK_RATE)
        player.clear_stage(started + CLEAR_LIMIT)
        print("stage 1 cleared in %.0f s: %d game(s), %d turns, %d shots"
              % (time.monotonic() - started, player.games, player.turns, player.shots_fired))
        time.sleep(0.3)
        shot = game.save_shot("report") or game.shot()
        check_report(shot)

        # Enter on the report: level 2 with a whole new formation, the report gone.
        game.key("Return")
        later = game.wait_for(lambda s: bot.playing(s) and not text_rows(s), 60,
                              "the playing screen without the report after Enter")
        game.save_shot("level_2")
        check_level_2(first, later)
        aliens = len(bot.Sight(later).formation())
        check(aliens == 30, "level 2 starts with %d aliens in the formation, expected 30" % aliens)

        game.key("q")
        game.expect_clean_exit("q during level 2")


if __name__ == "__main__":
    harness.run(test)
