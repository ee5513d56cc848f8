"""The kept high score in a real window: the title shows the stored score, a game that
ends above it writes the new score and says "NEW HIGH SCORE", a game that ends below it
leaves the file as it was (same bytes, same modification time).

The ship sits in the middle and fires whenever it can, so its score is above the stored
10 after its first hit; the aliens take its three ships in a minute or two."""

import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import GREEN, ORANGE, TITLE_BLUE, check  # noqa: E402
from test_game import game_over_shown, playing  # noqa: E402

GAME_LIMIT = 130
HIGH_SCORE_BAND = (249, 272)      # "HIGH SCORE n" on the title, scale 0.75 at y 250
NEW_HIGH_SCORE_BAND = (289, 312)  # "NEW HIGH SCORE" on the game-over screen, at y 290


def centred_caption(shot, band, colour, least=100):
    box = shot.extent(0, band[0], 800, band[1], colour)
    return box is not None and shot.count(0, band[0], 800, band[1], colour) >= least \
        and abs((box[0] + box[2]) / 2 - 400) <= 12


def play_firing_until_game_over(game):
    deadline = time.monotonic() + GAME_LIMIT
    while True:
        game.key("space")
        shot = game.shot()
        if game_over_shown(shot):
            return
        check(time.monotonic() < deadline, "no game over within %d s" % GAME_LIMIT)
        time.sleep(0.3)


def game_over_captions(game):
    """The game-over screen once its captions have faded in."""
    game.wait_for(lambda s: s.count(0, 398, 800, 467, TITLE_BLUE) > 300, 5, "\"GAME OVER\" at full colour")
    time.sleep(0.3)
    return game.save_shot("game_over") or game.shot()


def test(binary):
    with tempfile.TemporaryDirectory(prefix="zv-data-home-") as home:
        folder = os.path.join(home, "zolga-virade")
        path = os.path.join(folder, "high-score")
        os.makedirs(folder)
        with open(path, "w") as f:
            f.write("10\n")
        with harness.Game(binary, time_limit=2 * GAME_LIMIT + 40, env={"XDG_DATA_HOME": home}) as game:
            title = game.shot()
            check(centred_caption(title, HIGH_SCORE_BAND, GREEN), "no green high score caption centred in y %d..%d"
                  % HIGH_SCORE_BAND)
            check(title.count(0, 222, 800, 299, TITLE_BLUE) + title.count(0, 222, 800, 299, ORANGE) == 0,
                  "the title's own captions moved into the high score's band")
            check(title.count(0, 200, 800, 221, ORANGE) > 150, "the prompt is not in its place")

            # Above the kept 10: the new score is written and the game says so.
            game.key("Return")
            game.wait_for(playing, 10, "the playing screen after Enter")
            play_firing_until_game_over(game)
            shot = game_over_captions(game)
            with open(path) as f:
                kept = f.read()
            check(kept.endswith("\n") and kept[:-1].isdigit() and int(kept) > 10,
                  "after a game with hits the file holds %r, expected a score above 10" % kept)
            check(centred_caption(shot, NEW_HIGH_SCORE_BAND, GREEN), "no \"NEW HIGH SCORE\" under the final score")
            print("first game kept %s" % kept.strip())

            # Below a kept score no game reaches: the file stays as it is, byte for byte.
            with open(path, "w") as f:
                f.write("4000000000\n")
            os.utime(path, (1_000_000_000, 1_000_000_000))
            before = os.stat(path)
            game.key("y")
            game.wait_for(playing, 10, "the playing screen after y")
            play_firing_until_game_over(game)
            shot = game_over_captions(game)
            after = os.stat(path)
            with open(path) as f:
                check(f.read() == "4000000000\n", "a game below the kept score changed the file")
            check((after.st_mtime_ns, after.st_ino) == (before.st_mtime_ns, before.st_ino),
                  "a game below the kept score rewrote the file")
            check(shot.count(0, NEW_HIGH_SCORE_BAND[0], 800, NEW_HIGH_SCORE_BAND[1], GREEN) == 0,
                  "\"NEW HIGH SCORE\" after a game below the kept score")
            game.key("n")
            game.expect_clean_exit("n on the game-over screen")


if __name__ == "__main__":
    harness.run(test)
