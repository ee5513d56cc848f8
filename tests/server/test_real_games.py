"""Real games through the shipped server, with the game's own verifier behind real HTTP on
127.0.0.1: a game the bot really played with the server's token and seed is ranked at the
score the game computes; the same file with a higher score written in (its checksum made
right) is refused, as is a second submission of the same token. Needs no display: the
package build runs it too.

    test_real_games.py SERVER REPLAYBOT
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serverproc import Server, request, submit  # noqa: E402


def varint(n):
    out = bytearray()
    while True:
        out.append((n & 0x7F) | (0x80 if n > 0x7F else 0))
        n >>= 7
        if not n:
            return bytes(out)


def the_shipped_server_ranks_what_the_game_verifies(server, bot, folder):
    """A game the bot really played with the server's token and seed is ranked at the score
    the game computes; the same file with a higher score written in (checksum made right)
    is refused, as is a second submission of the same token."""
    live = Server(server, os.path.join(folder, "shipped.sqlite"))
    try:
        status, game = request(live.url, "POST", "/api/games")
        assert status == 201, (status, game)
        issued = time.monotonic()
        path = os.path.join(folder, "bot.zvr")
        made = subprocess.run([bot, "record", path, game["seed"], "1", game["token"]],
                              capture_output=True, text=True, timeout=120, check=True)
        said = re.match(r"score (\d+) stage (\d+) frames (\d+)", made.stdout)
        assert said, "the bot did not say the score, stage and frames it played: %r" % made.stdout
        score, stage, frames = (int(n) for n in said.groups())
        with open(path, "rb") as f:
            replay = f.read()
        # The table takes a game whose play time is at most a minute more than the wall time
        # since its token; the bot plays its minute (and the frame that passes it) far faster
        # than that, so the token is let grow as old as the rule asks before the game is sent.
        played = re.search(r"(\d+) ms of play", made.stdout)
        assert played, "the bot did not say its play time: %r" % made.stdout
        time.sleep(max(0.0, (int(played.group(1)) - 60000) / 1000 + 0.1 - (time.monotonic() - issued)))

        end = varint(score) + varint(stage) + varint(frames)
        assert replay[-4 - len(end):-4] == end, "the end record closes the file"
        body = replay[:-4 - len(end)] + varint(score + 5000) + varint(stage) + varint(frames)
        edited = body + struct.pack("<I", zlib.crc32(body))
        status, answer = submit(live.url, edited)
        assert status == 422 and "diverges from it at frame %d" % frames in answer["error"], \
            (status, answer, len(replay), len(edited), made.stdout)

        status, ranked = submit(live.url, replay)
        assert status == 201 and ranked["score"] == score and ranked["rank"] == 1, (status, ranked)
        status, answer = submit(live.url, replay)
        assert status == 409, (status, answer)
        table = request(live.url, "GET", "/api/scores")[1]["scores"]
        assert [(row["name"], row["score"], row["stage"]) for row in table] == [("ACE", score, stage)], table
        status, stored = request(live.url, "GET", "/api/replays/%d" % ranked["id"])
        assert status == 200 and stored == replay, status
    finally:
        assert live.stop() == 0
    print("the shipped server ranks what the game verifies: ok (score %d)" % score)


def main():
    server, bot = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as folder:
        the_shipped_server_ranks_what_the_game_verifies(server, bot, folder)


if __name__ == "__main__":
    main()
