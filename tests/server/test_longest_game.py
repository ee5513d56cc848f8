"""The longest game a replay holds, at the highest frame rate it allows (two hours, paused,
at 240 frames a second), verified by the real server's checker and ranked, on SQLite and
on PostgreSQL. Its token's issue is moved back two hours in the database, as if the game
had been played since: the server's clock is the system's.

    test_longest_game.py SERVER REPLAYBOT POSTGRES_URL_FILE
"""

import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import json
import urllib.error
import urllib.parse
import urllib.request

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serverproc import CLIENT_HEADER, Server, request  # noqa: E402

TWO_HOURS_AND_A_MINUTE_MS = (2 * 60 + 1) * 60 * 1000


def submit(base, replay, name):
    """A replay sent as the page and the game send it: its bytes, labelled as such."""
    req = urllib.request.Request(base + "/api/scores?name=" + name, data=replay, method="POST",
                                 headers={CLIENT_HEADER: "192.0.2.1", "Content-Type": "application/octet-stream"})
    try:
        with urllib.request.urlopen(req, timeout=120) as res:
            return res.status, json.loads(res.read())
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read())


def ranked(server, bot, database, move_token_back, folder):
    live = Server(server, database)
    try:
        status, game = request(live.url, "POST", "/api/games")
        assert status == 201, (status, game)
        path = os.path.join(folder, "longest.zvr")
        made = subprocess.run([bot, "longest", path, game["seed"], game["token"]],
                              capture_output=True, text=True, timeout=300, check=True)
        score, frames = (int(n) for n in re.match(r"score (\d+) stage \d+ frames (\d+)", made.stdout).groups())
        assert frames > 1700000, made.stdout  # two hours at 240 frames a second
        move_token_back(game["token"])
        with open(path, "rb") as replay:
            status, answer = submit(live.url, replay.read(), name="LONGEST")
        assert status == 201, (status, answer)
        assert answer["rank"] == 1 and answer["score"] == score, answer
        rows = request(live.url, "GET", "/api/scores")[1]["scores"]
        assert [(r["name"], r["score"]) for r in rows] == [("LONGEST", score)], rows
    finally:
        live.stop()
    return frames, os.path.getsize(path)


def main():
    server, bot, url_file = sys.argv[1:4]
    shift = "issued_ms = issued_ms - %d, expires_ms = expires_ms - %d" % ((TWO_HOURS_AND_A_MINUTE_MS,) * 2)
    with tempfile.TemporaryDirectory() as folder:
        database = os.path.join(folder, "scores.sqlite")

        def sqlite_back(token):
            with sqlite3.connect(database, timeout=30) as db:
                db.execute("UPDATE tokens SET %s WHERE token = ?" % shift, (token,))

        frames, size = ranked(server, bot, database, sqlite_back, folder)
        print("SQLite: the longest game (%d frames, %d bytes) verified and ranked" % (frames, size))

        address = open(url_file).read().split("\n")[0] if os.path.exists(url_file) else ""
        if not address:
            print("SKIP PostgreSQL: no scratch cluster (ctest's server_postgres fixture starts one)")
            return
        name = "zv_longest_%d" % os.getpid()
        subprocess.run(["psql", address, "-q", "-c", "DROP DATABASE IF EXISTS %s" % name,
                        "-c", "CREATE DATABASE %s" % name], check=True, capture_output=True)
        shared = urllib.parse.urlunsplit(urllib.parse.urlsplit(address)._replace(path="/" + name))

        def postgres_back(token):
            subprocess.run(["psql", shared, "-q", "-v", "ON_ERROR_STOP=1", "-c",
                            "UPDATE tokens SET %s WHERE token = '%s'" % (shift, token)],
                           check=True, capture_output=True)

        try:
            frames, size = ranked(server, bot, shared, postgres_back, folder)
        finally:
            subprocess.run(["psql", address, "-q", "-c", "DROP DATABASE IF EXISTS %s" % name], capture_output=True)
        print("PostgreSQL: the longest game (%d frames, %d bytes) verified and ranked" % (frames, size))


if __name__ == "__main__":
    main()
