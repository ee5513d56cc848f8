"""A watched replay ends and tells the truth, in a real window. A game the bot recorded
(it quits after a minute) plays to its end with the right arrow held: the prompt then says
END OF REPLAY with Q OR ESC LEAVES under it; y, n and Enter start nothing and the screen
stays as it is; Escape leaves with status 0. The same game with another first key diverges: the
watch stops at the frame --verify names, says that frame in one line on stderr and in red
over the field, plays no further, and q leaves with status 1."""

import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import ORANGE, check  # noqa: E402
from test_command_line import run_without_display  # noqa: E402
from test_verify import first_key_at, resealed  # noqa: E402

RED = (255, 64, 64)
PROMPT_BAND = (199, 222)  # the prompt's line, scale 0.75 at y 200
LEAVE_BAND = (159, 182)   # "Q OR ESC LEAVES" at y 160
DIVERGED_BAND = (299, 322)


def end_said(shot):
    """END OF REPLAY (13 letters, narrower than PLAY AGAIN Y/N's 14 or PRESS ENTER TO PLAY's
    19) on the prompt's line, and the key that leaves below it."""
    prompt = shot.extent(0, PROMPT_BAND[0], 800, PROMPT_BAND[1], ORANGE)
    return prompt is not None and prompt[0] >= 305 and prompt[2] <= 495 \
        and shot.count(0, LEAVE_BAND[0], 800, LEAVE_BAND[1], ORANGE) > 100


def watch(binary, path, limit):
    return harness.Game(binary, time_limit=limit, args=["--replay", path])


def test(binary):
    bot = os.path.join(os.path.dirname(os.path.abspath(binary)), "zolga-replaybot")
    with tempfile.TemporaryDirectory(prefix="zv-watch-") as folder:
        good = os.path.join(folder, "good.zvr")
        # Seed 47: the bot lasts the minute and quits (it ends on the title, which stays still).
        made = subprocess.run([bot, "record", good, "47", "1"], capture_output=True, text=True, timeout=60)
        check(made.returncode == 0, "the bot recorded no game: %r" % made.stderr)

        with watch(binary, good, 180) as game:
            game.key_down("Right")
            end = game.wait_for(end_said, 120, "END OF REPLAY and Q OR ESC LEAVES", interval=0.5)
            game.key_up("Right")
            game.key("y", "n", "Return")
            game.wait_frames(1.0)
            after = game.shot()
            check(game.alive() and (after.pixels == end.pixels).all(),
                  "y, n or Enter at the end of the replay changed the screen, or it went on changing")
            game.key("Escape")
            game.expect_clean_exit("Escape at the end of the replay")

        diverging = os.path.join(folder, "diverging.zvr")
        with open(good, "rb") as f:
            data = f.read()
        with open(diverging, "wb") as f:
            f.write(resealed(data, first_key_at(data), bytes(16)))
        code, _, err = run_without_display(binary, "--verify", diverging)
        named = re.search(r"at frame (\d+)", err)
        check(code == 1 and named is not None, "--verify did not find the divergence: %d %r" % (code, err))
        with watch(binary, diverging, 120) as game:
            game.key_down("Right")
            stopped = game.wait_for(lambda s: s.count(0, DIVERGED_BAND[0], 800, DIVERGED_BAND[1], RED) > 100, 60,
                                    "the divergence said in red over the field", interval=0.5)
            game.key_up("Right")
            game.wait_frames(1.0)
            check((game.shot().pixels == stopped.pixels).all(), "the game played on past the divergence")
            said = [line for line in game.stderr_text().splitlines() if "diverges" in line]
            check(len(said) == 1 and said[0].endswith("at frame %s" % named.group(1)),
                  "stderr did not say once where it diverges (--verify: frame %s): %r" % (named.group(1), said))
            game.key("q")
            code = game.wait_exit()
            check(code == 1, "q after a divergence exited with %s, expected 1" % code)


if __name__ == "__main__":
    harness.run(test)
