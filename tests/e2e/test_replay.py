"""Every game a replay, in a real window: a game played (the ship fires from the middle until
the aliens take its three ships) writes replays/last.zvr and, as it beats the empty kept
score, replays/best.zvr; --verify on it prints the score the game kept; --replay on it plays
the game again in the window, with the right arrow held (four times as fast), to the same
GAME OVER and the same final score on screen."""

import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import GREEN, check  # noqa: E402
from test_command_line import run_without_display  # noqa: E402
from test_game import game_over_shown, playing  # noqa: E402
from test_high_score import GAME_LIMIT, game_over_captions, play_firing_until_game_over  # noqa: E402

FINAL_SCORE_BAND = (349, 385)  # "FINAL SCORE: n", scale 1 at y 350


def test(binary):
    with tempfile.TemporaryDirectory(prefix="zv-data-home-") as home:
        replays = os.path.join(home, "zolga-virade", "replays")
        with harness.Game(binary, time_limit=GAME_LIMIT + 40, env={"XDG_DATA_HOME": home}) as game:
            game.key("Return")
            game.wait_for(playing, 10, "the playing screen after Enter")
            play_firing_until_game_over(game)
            played = game_over_captions(game).mask(0, FINAL_SCORE_BAND[0], 800, FINAL_SCORE_BAND[1], GREEN)
            game.key("n")
            game.expect_clean_exit("n on the game-over screen")
        with open(os.path.join(home, "zolga-virade", "high-score")) as f:
            kept = int(f.read())
        last = os.path.join(replays, "last.zvr")
        check(os.path.isfile(last), "no replays/last.zvr after a game")
        with open(last, "rb") as a, open(os.path.join(replays, "best.zvr"), "rb") as b:
            check(a.read() == b.read(), "best.zvr is not the game that set the high score")

        code, out, err = run_without_display(binary, "--verify", last)
        check(code == 0, "--verify: exit %d, %r %r" % (code, out, err))
        line = re.match(r"score (\d+) stage \d+ frames \d+ time \d+:\d\d$", out.strip())
        check(line is not None and int(line.group(1)) == kept,
              "--verify printed %r; the game showed and kept %d" % (out.strip(), kept))
        print("kept %d; --verify: %s" % (kept, out.strip()))

        with harness.Game(binary, time_limit=GAME_LIMIT + 40, args=["--replay", last]) as watch:
            watch.key_down("Right")
            watch.wait_for(game_over_shown, GAME_LIMIT, "GAME OVER in the replay", interval=0.5)
            watch.key_up("Right")
            watched = game_over_captions(watch).mask(0, FINAL_SCORE_BAND[0], 800, FINAL_SCORE_BAND[1], GREEN)
            check(watched.sum() > 100 and (watched == played).all(),
                  "the replay's final score differs from the game's on screen")
            watch.key("q")
            watch.expect_clean_exit("q while watching")


if __name__ == "__main__":
    harness.run(test)
