"""The world table from the desktop, against the real score server on 127.0.0.1: games
played live in a real window wider than the field with --server and --name (the ship fires
from the middle until the aliens take its three ships) are listed by the server while they
play and ranked under the name given (so played on the one 800 x 600 field), the first
game's rank shown on its GAME OVER screen; "y" plays a second, and "n" at once at its end
quits, so quitting waits for the submission; the best is the score the game kept; the
server stopped mid-game, the game goes on, stderr says it is no longer ranked, and its
replay is kept and verifies. A server with no live games (a 404 on the live start) costs
one stderr line and the games play offline on the one 800 x 600 field, scaled into a wider
window; with no server listening the game still starts and plays, and stderr says the table
is unreachable; a bad name is refused before any window opens.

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


def serves_live_games(server):
    """Whether the server plays live games: it knows POST /api/live (refusing one with no token)."""
    return request(server.url, "POST", "/api/live")[0] != 404


def verifies(binary, replay):
    code, out, err = run_without_display(binary, "--verify", replay)
    check(code == 0, "--verify %s: exit %d, %r %r" % (replay, code, out, err))
    return out.strip()


def field_fits_a_wider_window(binary, server, folder):
    """A table with no live games: one stderr line, and the games play offline, on the one
    field (800 x 600 in a 1000 x 600 window: a bar of 100 columns unlit on each side); the
    game, quit after a few seconds of play, is kept and verifies."""
    home = os.path.join(folder, "home-offline")
    args = ["-geometry", "1000x600", "--server", server.url, "--name", NAME]
    with harness.Game(binary, time_limit=GAME_LIMIT + 90, env={"XDG_DATA_HOME": home}, args=args) as game:
        said = wait_for_stderr(game, r"zolga-virade: world table %s started no live game: .+: "
                               r"games are played offline until it answers\n" % re.escape(server.url), 10,
                               "the live game the table did not start")
        game.key("Return")
        shot = game.wait_for(playing_scaled, 10, "the playing screen after Enter, scaled into the window")
        left = bar(shot)
        check(shot.lit(0, 0, left, 600) + shot.lit(left + 800, 0, shot.width, 600) == 0,
              "play draws outside the 800 x 600 field")
        for _ in range(10):  # a few seconds of play, each keyed from the game's own seed
            game.key("space")
            time.sleep(0.3)
        game.key("q")
        game.expect_clean_exit("q while playing")
        stderr = game.stderr_text()
    check(stderr.count("world table") == 1, "more than the one line about the table:\n" + stderr)
    status, table = request(server.url, "GET", "/api/scores")
    check(status == 200 and not table["scores"], "a game played offline reached the table: %s %s" % (status, table))
    print("no live games: %s; %s" % (said.group(0).strip(), verifies(binary, last_replay(home))))


def bar(shot):
    """The columns left of an 800 x 600 field centred in a window about 1000 x 600."""
    return (shot.width - 800) // 2


def playing_scaled(shot):
    """The playing screen of an 800 x 600 field centred in the window."""
    return shot.width >= 990 and playing(ShiftedShot(shot, bar(shot)))


class ShiftedShot:
    """A shot's regions read from `dx` columns in, as the field's own."""

    def __init__(self, shot, dx):
        self.shot, self.dx = shot, dx

    def __getattr__(self, name):
        value = getattr(self.shot, name)
        if not callable(value):
            return value
        return lambda x0, y0, x1, y1, *rest: value(x0 + self.dx, y0, x1 + self.dx, y1, *rest)


class InField:
    """A game in a window about 1000 x 600, seen through its 800 x 600 field centred there."""

    def __init__(self, game):
        self.game = game

    def shot(self):
        shot = self.game.shot()
        return ShiftedShot(shot, bar(shot))

    def wait_for(self, predicate, timeout, what):
        return self.game.wait_for(lambda shot: predicate(ShiftedShot(shot, bar(shot))), timeout, what)

    def __getattr__(self, name):
        return getattr(self.game, name)


def last_replay(home):
    return os.path.join(home, "zolga-virade", "replays", "last.zvr")


def live_games(server):
    status, listed = request(server.url, "GET", "/api/live")
    check(status == 200, "GET /api/live: %s %s" % (status, listed))
    return listed["games"]


def a_game_stopped_mid_way(binary, server_binary, folder):
    """The server killed while a live game plays: the game goes on unranked, one stderr line
    says so, it is not sent, and its replay is kept and verifies."""
    database = os.path.join(folder, "stopped.sqlite")
    server = Server(server_binary, database, rank_offline=False)
    home = os.path.join(folder, "home-stopped")
    args = ["--server", server.url, "--name", NAME]
    with harness.Game(binary, time_limit=GAME_LIMIT + 90, env={"XDG_DATA_HOME": home}, args=args) as game:
        deadline = time.monotonic() + 10
        while tokens_issued(database) == 0:
            check(time.monotonic() < deadline, "no token fetched within 10 s:\n" + game.stderr_text())
            time.sleep(0.1)
        game.wait_frames(1.0)
        game.key("Return")
        game.wait_for(playing, 10, "the playing screen after Enter")
        wait_until(lambda: any(g["playedMs"] >= 2000 for g in live_games(server)), 20, "two seconds of play held")
        server.kill()
        play_firing_until_game_over(game)
        stopped = wait_for_stderr(game, r"zolga-virade: world table %s: .+: the game goes on with keys of its own "
                                  r"and is no longer ranked\n" % re.escape(server.url), 10, "the game unranked")
        wait_for_stderr(game, r"the game is not sent", 10, "the game kept from the table")
        game.wait_for(lambda shot: shot.count(0, RANK_BAND[0], 800, RANK_BAND[1], CYAN) > 100, 30,
                      "NOT RANKED on the GAME OVER screen")
        game.key("n")
        game.expect_clean_exit("n on the game-over screen")
        stderr = game.stderr_text()
    check(stderr.count("no longer ranked") == 1, "not one line about the game unranked:\n" + stderr)
    print("stopped: %s; %s" % (stopped.group(0).strip(), verifies(binary, last_replay(home))))


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        check(time.monotonic() < deadline, "%s: not within %d s" % (what, timeout))
        time.sleep(0.2)


def a_game_is_ranked(binary, server_binary, folder):
    database = os.path.join(folder, "scores.sqlite")
    server = Server(server_binary, database, rank_offline=False)
    try:
        home = os.path.join(folder, "home")
        # A window wider than the field: the server ranks only games played on 800 x 600.
        args = ["-geometry", "1000x600", "--server", server.url + "/", "--name", NAME]
        with harness.Game(binary, time_limit=2 * GAME_LIMIT + 90, env={"XDG_DATA_HOME": home}, args=args) as window:
            game = InField(window)
            # The token is fetched in the background at start-up: the first game takes it.
            deadline = time.monotonic() + 10
            while tokens_issued(database) == 0:
                check(time.monotonic() < deadline, "no token fetched within 10 s:\n" + game.stderr_text())
                time.sleep(0.1)
            game.wait_frames()
            game.key("Return")
            game.wait_for(playing, 10, "the playing screen after Enter")
            # Listed by the server while it plays, under the name given.
            wait_until(lambda: [g["name"] for g in live_games(server)] == [NAME], 20, "the game listed live")
            play_firing_until_game_over(game)
            # The first game's rank on its GAME OVER screen, in the band above the prompt.
            game.wait_for(lambda shot: shot.count(0, RANK_BAND[0], 800, RANK_BAND[1], CYAN) > 100, 30,
                          "the rank on the GAME OVER screen")
            first = re.search(r"^zolga-virade: world table: rank 1 with (\d+)$", game.stderr_text(), re.M)
            check(first is not None, "the rank shown is not on stderr:\n" + game.stderr_text())
            # A second game, with the token (and its live start) fetched once the first had
            # ended; "n" at once at its end, so quitting waits for its submission.
            wait_until(lambda: tokens_issued(database) >= 2, 10, "the second game's token")
            game.wait_frames(1.0)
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
        server = Server(server_binary, os.path.join(folder, "probe.sqlite"))
        try:
            live = serves_live_games(server)
            if not live:
                field_fits_a_wider_window(binary, server, folder)
        finally:
            check(server.stop() == 0, "the server did not stop cleanly")
        if live:
            a_game_is_ranked(binary, server_binary, folder)
            a_game_stopped_mid_way(binary, server_binary, folder)


if __name__ == "__main__":
    harness.run(test)
