"""The world table from the desktop, against the real score server on 127.0.0.1: games
played in a real window with --server and --name (the ship fires from the middle until the
aliens take its three ships) are ranked under the name given, the first game's rank shown on
its GAME OVER screen; "y" plays a second, and "n" at once at its end quits, so quitting waits
for the submission; the best is the score the game kept; with no server listening the
game still starts and plays, and stderr says the table is unreachable; a bad name is refused
before any window opens.

The server's binary comes from ZV_SERVER (the build sets it)."""

import os
import re
import sqlite3
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "server"))
import harness  # noqa: E402
from harness import CYAN, check  # noqa: E402
from serverproc import Server, free_port, request  # noqa: E402
from test_command_line import run_without_display  # noqa: E402
from test_game import playing  # noqa: E402
from test_high_score import GAME_LIMIT, play_firing_until_game_over  # noqa: E402

NAME = "Test Pilot-1"
RANK_BAND = (249, 272)  # the table's answer on the GAME OVER screen, scale 0.75 at y 250


def tokens_issued(database):
    with sqlite3.connect(database) as db:
        return db.execute("SELECT COUNT(*) FROM tokens").fetchone()[0]


def wait_for_stderr(game, pattern, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        found = re.search(pattern, game.stderr_text())
        if found:
            return found
        check(time.monotonic() < deadline, "%s: not said within %d s; stderr:\n%s" % (what, timeout, game.stderr_text()))
        time.sleep(0.2)


def a_bad_name_is_refused(binary):
    code, out, err = run_without_display(binary, "--server", "http://127.0.0.1:9/", "--name", "no/slashes")
    expected = ("zolga-virade: --name 'no/slashes' is not 1 to 16 letters, digits, spaces, '-', '_' or '.'\n"
                "Try 'zolga-virade --help'.\n")
    check((code, out, err) == (2, "", expected), "bad --name: exit %d, stdout %r, stderr %r" % (code, out, err))


def a_game_is_ranked(binary, server_binary, folder):
    database = os.path.join(folder, "scores.sqlite")
    server = Server(server_binary, database)
    try:
        home = os.path.join(folder, "home")
        args = ["--server", server.url + "/", "--name", NAME]
        with harness.Game(binary, time_limit=2 * GAME_LIMIT + 90, env={"XDG_DATA_HOME": home}, args=args) as game:
            # The token is fetched in the background at start-up: the first game takes it.
            deadline = time.monotonic() + 10
            while tokens_issued(database) == 0:
                check(time.monotonic() < deadline, "no token fetched within 10 s:\n" + game.stderr_text())
                time.sleep(0.1)
            game.wait_frames()
            game.key("Return")
            game.wait_for(playing, 10, "the playing screen after Enter")
            play_firing_until_game_over(game)
            # The first game's rank on its GAME OVER screen, in the band above the prompt.
            game.wait_for(lambda shot: shot.count(0, RANK_BAND[0], 800, RANK_BAND[1], CYAN) > 100, 30,
                          "the rank on the GAME OVER screen")
            first = re.search(r"^zolga-virade: world table: rank 1 with (\d+)$", game.stderr_text(), re.M)
            check(first is not None, "the rank shown is not on stderr:\n" + game.stderr_text())
            # A second game, with the token fetched meanwhile; "n" at once at its end, so
            # quitting waits for its submission.
            game.key("y")
            game.wait_for(playing, 10, "the playing screen after y")
            play_firing_until_game_over(game)
            game.key("n")
            game.expect_clean_exit("n at once on the game-over screen")
            said = game.stderr_text()
        with open(os.path.join(home, "zolga-virade", "high-score")) as f:
            kept = int(f.read())
        ranks = re.findall(r"^zolga-virade: world table: rank (\d+) with (\d+)$", said, re.M)
        check(len(ranks) == 2 and max(int(score) for _, score in ranks) == kept,
              "two games ranked, the best the one kept (%d); their stderr:\n%s" % (kept, said))
        status, table = request(server.url, "GET", "/api/scores")
        check(status == 200 and table["scores"] and (table["scores"][0]["name"], table["scores"][0]["score"]) ==
              (NAME, kept), "the table after the games: %s %s" % (status, table))
        ranked = first
        print("ranked: %s" % ranked.group(0))
    finally:
        check(server.stop() == 0, "the server did not stop cleanly")


def no_server_plays_on(binary):
    port = free_port()  # nothing listens on it
    args = ["--server", "http://127.0.0.1:%d" % port, "--name", NAME]
    with harness.Game(binary, time_limit=60, args=args) as game:
        said = wait_for_stderr(game, r"zolga-virade: world table http://127\.0\.0\.1:%d is unreachable \(.+\): "
                               r"games are played offline until it answers\n" % port, 10, "the unreachable table")
        game.key("Return")
        game.wait_for(playing, 10, "the playing screen after Enter with no table")
        game.key("space")
        game.wait_frames(1.0)
        game.assert_alive("playing with no table")
        check(game.stderr_text().count("world table") == 1, "more than one line about the table:\n" + game.stderr_text())
        game.key("q")
        game.expect_clean_exit("q with no table")
        print("offline: %s" % said.group(0).strip())


def test(binary):
    server_binary = os.environ.get("ZV_SERVER")
    check(server_binary and os.path.isfile(server_binary), "ZV_SERVER names no server binary: %r" % server_binary)
    a_bad_name_is_refused(binary)
    no_server_plays_on(binary)
    with tempfile.TemporaryDirectory(prefix="zv-world-table-") as folder:
        a_game_is_ranked(binary, server_binary, folder)


if __name__ == "__main__":
    harness.run(test)
