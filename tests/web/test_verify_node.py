"""The page's game and the desktop's play a replay alike. Replays recorded on the desktop (the
bot's games on several seeds, and games of random input mixed with the bot's aim) and spoiled
copies of one are verified by the desktop (`zolga-replaybot checkpoints`) and by the page's
build under Node (`zolga-verify.js`, compiled and linked as the page's game is): both must
print the same summary, every checkpoint the game computed and its end, say the same on
stderr and exit alike. A difference fails naming the replay and its first differing line.

Usage: test_verify_node.py WEB_DIR BUILD_DIR (the web tests' arguments; the page's build
folder is BUILD_DIR/web-build)."""

import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from test_verify import spoiled_replays  # noqa: E402

# The bot's games (each to game over or this many minutes), and the random-input games.
BOT_SEEDS = range(1, 7)
BOT_MINUTES = "5"
RANDOM_SEEDS = range(1, 4)
RANDOM_MINUTES = "10"

# Emscripten's GL emulation says so on stderr when the program starts: the drawing is linked
# as the page links it, and never called here.
EMSCRIPTEN_NOTES = ("WARNING: using emscripten GL emulation",)


def first_difference(desktop, page):
    """The first differing line of two texts as (line number, desktop's, page's), or None."""
    a, b = desktop.splitlines(), page.splitlines()
    for number in range(max(len(a), len(b))):
        left = a[number] if number < len(a) else "(nothing)"
        right = b[number] if number < len(b) else "(nothing)"
        if left != right:
            return number + 1, left, right
    return None


def main():
    build = os.path.abspath(sys.argv[2])
    bot = os.path.join(build, "zolga-replaybot")
    verifier = os.path.join(build, "web-build", "zolga-verify.js")
    failures = []

    def check(ok, what):
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            failures.append(what)

    for program in (bot, verifier):
        if not os.path.isfile(program):
            print("FAIL  %s is not built" % program)
            return 1

    def desktop(path):
        done = subprocess.run([bot, "checkpoints", path], capture_output=True, text=True, timeout=120)
        return done.returncode, done.stdout, done.stderr

    def page(path):
        done = subprocess.run(["node", verifier, path], capture_output=True, text=True, timeout=300)
        err = "".join(line for line in done.stderr.splitlines(True) if not line.startswith(EMSCRIPTEN_NOTES))
        return done.returncode, done.stdout, err

    with tempfile.TemporaryDirectory() as folder:
        # (name, path, the desktop's expected exit status)
        cases = []
        for kind, seeds, minutes in (("record", BOT_SEEDS, BOT_MINUTES), ("random", RANDOM_SEEDS, RANDOM_MINUTES)):
            for seed in seeds:
                name = "%s-%d.zvr" % (kind, seed)
                path = os.path.join(folder, name)
                made = subprocess.run([bot, kind, path, str(seed), minutes], capture_output=True, text=True,
                                      timeout=120)
                check(made.returncode == 0, "the desktop recorded %s: %s%s" % (name, made.stdout.strip(),
                                                                               made.stderr.strip()))
                cases.append((name, path, 0))

        data = open(os.path.join(folder, "record-1.zvr"), "rb").read()
        for what, (content, status) in spoiled_replays(data).items():
            name = re.sub(r"\W+", "-", what).strip("-") + ".zvr"
            path = os.path.join(folder, name)
            with open(path, "wb") as out:
                out.write(content)
            cases.append((name, path, status))
        cases.append(("a missing file", os.path.join(folder, "missing.zvr"), 2))
        cases.append(("a folder", folder, 2))

        for name, path, status in cases:
            mine, theirs = desktop(path), page(path)
            code, out, err = mine
            listed = out.splitlines()
            if status == 0:
                # Not a vacuous agreement: the desktop verified it and listed its checkpoints and end.
                check(code == 0 and any(l.startswith("checkpoint ") for l in listed) and listed[-1].startswith("end "),
                      "%s: the desktop verifies it and lists %d checkpoints and its end"
                      % (name, sum(l.startswith("checkpoint ") for l in listed)))
            else:
                check(code == status and (status == 1 or err.strip()),
                      "%s: the desktop exits %d (expected %d) and says why: %s" % (name, code, status, err.strip()))
            for what, left, right in (("stdout", out, theirs[1]), ("stderr", err, theirs[2])):
                difference = first_difference(left, right)
                check(difference is None, "%s: the page's build prints the desktop's %s%s" % (
                    name, what, "" if difference is None else
                    ", first differing at line %d: desktop %r, page %r" % difference))
            check(theirs[0] == code, "%s: the page's build exits %d as the desktop does (%d)" % (name, theirs[0], code))

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
