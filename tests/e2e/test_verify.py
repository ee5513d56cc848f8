"""--verify with no display: a replay the bot recorded agrees (exit 0, the summary line), one
whose first key is changed diverges (exit 1, naming the frame), and every file that is no replay
it can play is refused in one line naming the file once (exit 2), without a crash or a
hang; a bare file that is no replay is refused so too, not as an unknown option. The bot's game played
again for another token (`zolga-replaybot again`) is the same game; a spoiled one is refused."""

import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_command_line import run_without_display  # noqa: E402

SUMMARY = re.compile(r"^score (\d+) stage (\d+) frames (\d+) time (\d+):(\d\d)$")


def resealed(data, offset, field):
    """The file with `field` written at `offset` and its checksum made right again."""
    body = data[:offset] + field + data[offset + len(field):-4]
    return body + struct.pack("<I", zlib.crc32(body))


def first_key_at(data):
    """Where the first key's 16 bytes start in a replay of rules 2: after the header (magic,
    format, rules, seed, then the game version and the token, each a varint length and its
    bytes) and the key record's head and epoch (one byte each for epoch 0)."""
    at = 18
    for _ in range(2):
        length, shift = 0, 0
        while True:
            byte = data[at]
            at += 1
            length |= (byte & 0x7F) << shift
            shift += 7
            if byte < 0x80:
                break
        at += length
    return at + 2


def spoiled_replays(data):
    """Spoiled copies of the good replay `data`, by what is wrong with each, with the exit
    status --verify gives it: 1 for a game that diverges, 2 for a file it cannot play."""
    return {
        "another first key (diverges)": (resealed(data, first_key_at(data), bytes(16)), 1),
        "another rules version": (resealed(data, 6, struct.pack("<I", 999)), 2),
        "a damaged byte": (data[:40] + bytes([data[40] ^ 0x55]) + data[41:], 2),
        "cut short": (data[: len(data) // 2], 2),
        "empty": (b"", 2),
        "wrong magic": (b"PNG\x1a" + data[4:], 2),
        "over 4 MB": (data + bytes(4 * 1024 * 1024), 2),
    }


def main():
    binary = os.path.abspath(sys.argv[1])
    bot = os.path.join(os.path.dirname(binary), "zolga-replaybot")
    failures = []

    def check(ok, what):
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as folder:
        good = os.path.join(folder, "good.zvr")
        made = subprocess.run([bot, "record", good, "26", "10"], capture_output=True, text=True, timeout=60)
        check(made.returncode == 0, "the bot recorded a game: " + made.stdout.strip())
        claimed = re.match(r"score (\d+) stage (\d+) frames (\d+)", made.stdout)
        check(claimed is not None, "the bot says the score, stage and frames it played: %r" % made.stdout)
        code, out, err = run_without_display(binary, "--verify", good)
        line = SUMMARY.match(out.strip())
        check(code == 0 and line is not None, "a good replay verifies: %d %r %r" % (code, out, err))
        if line and claimed:
            check(line.group(1, 2, 3) == claimed.group(1, 2, 3), "the summary gives the game's score, stage, frames")

        data = open(good, "rb").read()
        for what, (content, expected) in spoiled_replays(data).items():
            path = os.path.join(folder, "spoiled.zvr")
            with open(path, "wb") as f:
                f.write(content)
            code, out, err = run_without_display(binary, "--verify", path)
            said = err.strip().splitlines()
            check(code == expected and len(said) == 1, "%s: exit %d, %r" % (what, code, err.strip()))
            if expected == 1:
                check(re.search(r"diverges .* at frame \d+", err) is not None, "the divergence names its frame")
        for what, path in (("a folder", folder), ("a missing file", os.path.join(folder, "none.zvr"))):
            code, out, err = run_without_display(binary, "--verify", path)
            check(code == 2 and len(err.strip().splitlines()) == 1 and err.count(path) == 1,
                  "%s: exit %d, %r (the path named once)" % (what, code, err.strip()))
        # A file given bare is a replay to watch: one that is none is refused with the reader's
        # reason before any window opens, and is not taken for an option.
        notes = os.path.join(folder, "notes.txt")
        with open(notes, "w") as f:
            f.write("not a replay\n")
        code, out, err = run_without_display(binary, notes)
        check(code == 2 and len(err.strip().splitlines()) == 1 and "not a Zolga Virade replay" in err
              and "option" not in err and err.count(notes) == 1, "a bare text file: exit %d, %r" % (code, err.strip()))
        code, out, err = run_without_display(binary, "--verify")
        check(code == 2 and "needs a value" in err, "--verify without a file is refused")

        # The bot plays a recorded game again live for another token: the same game, checkpoint
        # for checkpoint, carrying the token; a file that is no replay is refused in one line.
        token = "0123456789abcdef0123456789abcdef"
        again = os.path.join(folder, "again.zvr")
        made = subprocess.run([bot, "again", good, again, token], capture_output=True, text=True, timeout=60)
        check(made.returncode == 0, "the bot played the game again: %r" % made.stderr)
        listings = [subprocess.run([bot, "checkpoints", f], capture_output=True, text=True, timeout=60).stdout
                    for f in (good, again)]
        check(listings[0] and listings[0] == listings[1], "played again, the game computes the same checkpoints")
        check(os.path.exists(again) and token.encode() in open(again, "rb").read(), "the replay carries the token")
        for what, (content, expected) in spoiled_replays(data).items():
            if expected != 2:
                continue
            path = os.path.join(folder, "spoiled.zvr")
            with open(path, "wb") as f:
                f.write(content)
            done = subprocess.run([bot, "again", path, again + ".x", token], capture_output=True, text=True,
                                  timeout=60)
            check(done.returncode == 2 and len(done.stderr.strip().splitlines()) == 1 and
                  not os.path.exists(again + ".x"), "played again, %s: exit %d, %r"
                  % (what, done.returncode, done.stderr.strip()))

    if failures:
        print("%d failed" % len(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
