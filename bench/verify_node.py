"""The verifier's time on the desktop and in the page's build under Node, on the same replays:
the desktop's bot games (seeds 1..GAMES, each to game over) and as many games of random input,
each verified ROUNDS times in one process by `zolga-replaybot time` and by `node
zolga-verify.js --time` (the page's WebAssembly, compiled and linked as the page's game is).
Prints each build's milliseconds a minute of play and for ten minutes, the ratio, and what a
whole Node process costs to start and verify one game.

Usage: verify_node.py BUILD_DIR [GAMES] [ROUNDS]   (make web-bench runs it)"""

import os
import re
import subprocess
import sys
import tempfile
import time

TIMED = re.compile(r"verify ([0-9.]+) ms a round \((\d+) rounds\), ([0-9.]+) ms a minute of play")


def timed(command):
    """(ms a round, minutes of play) from a `time` line, or exits saying what went wrong."""
    done = subprocess.run(command, capture_output=True, text=True, timeout=600)
    match = TIMED.search(done.stdout)
    if done.returncode != 0 or not match:
        sys.exit("%s failed (%d): %s%s" % (" ".join(command), done.returncode, done.stdout, done.stderr))
    per_round, per_minute = float(match.group(1)), float(match.group(3))
    return per_round, per_round / per_minute


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    games = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    rounds = sys.argv[3] if len(sys.argv) > 3 else "5"
    bot = os.path.join(build, "zolga-replaybot")
    verifier = os.path.join(build, "web-build", "zolga-verify.js")
    for program in (bot, verifier):
        if not os.path.isfile(program):
            sys.exit("%s is not built (make web builds the page's verifier)" % program)

    desktop_ms = node_ms = minutes = 0.0
    process_s = []
    with tempfile.TemporaryDirectory() as folder:
        for kind in ("record", "random"):
            for seed in range(1, games + 1):
                path = os.path.join(folder, "%s-%d.zvr" % (kind, seed))
                subprocess.run([bot, kind, path, str(seed), "60"], check=True, capture_output=True, timeout=300)
                ms, played = timed([bot, "time", path, rounds])
                desktop_ms += ms
                minutes += played
                node_ms += timed(["node", verifier, "--time", path, rounds])[0]
                start = time.monotonic()
                subprocess.run(["node", verifier, path], check=True, capture_output=True, timeout=300)
                process_s.append(time.monotonic() - start)

    print("%d games, %.1f minutes of play, each verified %s times in one process:" % (2 * games, minutes, rounds))
    for name, ms in (("desktop (g++)", desktop_ms), ("page's build under Node", node_ms)):
        print("  %-24s %7.2f ms a minute of play, %6.3f s for ten minutes" % (name, ms / minutes, 10 * ms / minutes / 1000))
    print("  the page's build takes %.1f times the desktop's time" % (node_ms / desktop_ms))
    process_s.sort()
    print("  a whole Node process (start, compile the WebAssembly, verify one game): median %.0f ms"
          % (1000 * process_s[len(process_s) // 2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
