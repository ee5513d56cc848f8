"""The desktop's frames and CPU on each screen, in a real window under Xvfb (software GL,
which gives no vertical sync): the game's and the X server's CPU, as a share of one core,
over a few seconds of the title, play, a pause and GAME OVER (reached by firing from the
middle until the aliens take the three ships), and play's frames a second from the game's
own replay. With --unpaced the game draws back to back (ZV_UNPACED=1), as it did before it
paced its frames: the figure to compare with.

Usage: /usr/bin/python3 bench/desktop_pace.py path/to/zolga-virade [--unpaced]
"""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
import harness  # noqa: E402
from test_high_score import GAME_LIMIT, game_over_captions, play_firing_until_game_over  # noqa: E402

SPAN = 5.0  # seconds of each screen measured
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def share(game, what):
    pids = {"game": game.proc.pid, "X server": game.xvfb.pid}
    before = {k: cpu_seconds(p) for k, p in pids.items()}
    start = time.monotonic()
    time.sleep(SPAN)
    wall = time.monotonic() - start
    used = {k: (cpu_seconds(p) - before[k]) / wall * 100 for k, p in pids.items()}
    print("%-10s game %5.1f %% of a core, X server %5.1f %%" % (what, used["game"], used["X server"]))


def main():
    binary = sys.argv[1]
    unpaced = "--unpaced" in sys.argv[2:]
    env = {"ZV_UNPACED": "1"} if unpaced else {}
    print("zolga-virade %s, under Xvfb %s" % ("unpaced (ZV_UNPACED=1)" if unpaced else "paced", harness.SCREEN))
    with tempfile.TemporaryDirectory(prefix="zv-bench-") as home:
        env["XDG_DATA_HOME"] = home
        with harness.Game(binary, time_limit=GAME_LIMIT + 120, env=env) as game:
            game.wait_frames(1.0)
            share(game, "title")
            game.key("Return")
            began = time.monotonic()
            share(game, "playing")
            game.key("p")
            share(game, "paused")
            game.key("p")
            play_firing_until_game_over(game)
            played = time.monotonic() - began
            game_over_captions(game)
            share(game, "GAME OVER")
            game.key("n")
            game.expect_clean_exit("n at GAME OVER")
        last = os.path.join(home, "zolga-virade", "replays", "last.zvr")
        done = subprocess.run([binary, "--verify", last], capture_output=True, text=True, timeout=120)
        frames = re.search(r"frames (\d+)", done.stdout)
        if frames:
            print("the game: %s frames in %.0f s of wall time, %.0f a second (pause included)"
                  % (frames.group(1), played, int(frames.group(1)) / played))
            print("its replay: %d bytes, %.1f KB a minute" % (os.path.getsize(last),
                                                              os.path.getsize(last) / 1024 / (played / 60)))


if __name__ == "__main__":
    main()
