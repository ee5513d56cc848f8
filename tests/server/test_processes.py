"""The server as whole processes: its command line, ranking only games played live unless told
otherwise, SIGTERM finishing the requests in hand, SIGKILL in a burst of writes losing nothing
acknowledged, a backup and moderation beside a live server, and two servers sharing one
PostgreSQL database. (Real games through the server: test_real_games.py.)

    test_processes.py SERVER STAND_IN_SERVER POSTGRES_URL_FILE
"""

import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serverproc import Server, play, request, submit  # noqa: E402


def command_line(server, folder):
    def run(*args):
        return subprocess.run([server] + list(args), capture_output=True, text=True, timeout=20)
    done = run("--help")
    assert done.returncode == 0 and done.stdout.startswith("Usage: zolga-virade-server"), done
    done = run("--version")
    assert done.returncode == 0 and done.stdout == "zolga-virade-server 1.0.0\n", done
    for bad in (["--frobnicate"], ["--listen"], ["--listen", "8080"], ["--listen", "127.0.0.1:99999"]):
        done = run(*bad)
        assert done.returncode == 2 and done.stderr.startswith("zolga-virade-server: "), (bad, done)
    done = run("--database", "postgresql://nobody@/none?host=/nonexistent", "--listen", "127.0.0.1:0")
    assert done.returncode == 1 and "cannot connect to PostgreSQL" in done.stderr, done
    # The live keys' secret in a file others may read is refused at start, with one sentence.
    secret = os.path.join(folder, "secret")
    with open(secret, "wb") as f:
        f.write(os.urandom(32))
    os.chmod(secret, 0o644)
    done = run("--live-secret-file", secret, "--database", os.path.join(folder, "s.sqlite"), "--listen", "127.0.0.1:0",
               "--web", "")
    assert done.returncode == 1 and done.stderr.count("\n") == 1 and "chmod 600 " + secret in done.stderr, done
    # What cannot serve is refused at start with one sentence: a folder with no page, and
    # an SQLite file another server holds (its admin and backup commands may run beside it).
    database = os.path.join(folder, "held.sqlite")
    done = run("--database", database, "--listen", "127.0.0.1:0", "--web", folder)
    assert done.returncode == 1 and done.stderr.count("\n") == 1 and "holds no page" in done.stderr, done
    first = Server(server, database)
    try:
        done = run("--database", database, "--listen", "127.0.0.1:0", "--web", "")
        assert done.returncode == 1 and done.stderr.count("\n") == 1, done
        assert "another server is serving " + database in done.stderr, done
        done = run("admin", "--database", database, "list")
        assert done.returncode == 0, done
        assert request(first.url, "GET", "/api/health")[0] == 200
    finally:
        first.stop()
    print("command line: ok")


def only_live_games_are_ranked_by_default(stand_in, folder):
    """Without --rank-offline-games a game played with no live game is refused before its check,
    and its token, used for no score, still starts its live game."""
    live = Server(stand_in, os.path.join(folder, "live-only.sqlite"), rank_offline=False)
    try:
        token, replay = play(live.url)
        status, answer = submit(live.url, replay)
        assert (status, answer) == (422, {"error": "Only games played live are ranked: start the game with "
                                                   "POST /api/live."}), (status, answer)
        status, started = request(live.url, "POST", "/api/live?width=800&height=600&token=" + token)
        assert status == 201, (status, started)
    finally:
        assert live.stop() == 0
    print("only games played live are ranked by default: ok")


def sigterm_finishes_requests_in_hand(stand_in, folder):
    database = os.path.join(folder, "term.sqlite")
    live = Server(stand_in, database)
    under_way = os.path.join(folder, "check-under-way")
    token, replay = play(live.url, what="hold:" + under_way)
    answers = []
    in_hand = threading.Thread(target=lambda: answers.append(submit(live.url, replay)))
    in_hand.start()
    wait_for(lambda: os.path.exists(under_way), "the submission's check to be under way")
    live.process.terminate()
    wait_for(lambda: not answers_health(live.url), "the server to stop taking connections after SIGTERM")
    os.remove(under_way)  # the check may end now: its answer is still owed
    in_hand.join()
    assert live.process.wait(timeout=30) == 0
    assert answers[0][0] == 201, answers
    again = Server(stand_in, database)
    try:
        assert [row["id"] for row in request(again.url, "GET", "/api/scores")[1]["scores"]] == [answers[0][1]["id"]]
    finally:
        again.stop()
    print("SIGTERM: the submission in hand was answered 201 and kept")


def wait_for(done, what, seconds=60):
    """Waits for DONE, generously for a loaded machine; fails saying WHAT did not happen."""
    deadline = time.monotonic() + seconds
    while not done():
        assert time.monotonic() < deadline, "no %s within %d s" % (what, seconds)
        time.sleep(0.02)


def answers_health(url):
    try:
        return request(url, "GET", "/api/health", timeout=5)[0] == 200
    except OSError:
        return False


def sigkill_loses_nothing_acknowledged(stand_in, folder):
    database = os.path.join(folder, "kill.sqlite")
    live = Server(stand_in, database)
    tokens, scores = [], []
    lock = threading.Lock()
    stop = threading.Event()

    def burst(worker):
        n = 0
        while not stop.is_set():
            n += 1
            client = "10.%d.%d.%d" % (worker, n // 250, n % 250)  # under each address's rate
            try:
                token, replay = play(live.url, client=client, score=n)
                with lock:
                    tokens.append(token)
                status, answer = submit(live.url, replay, client=client)
                if status == 201:
                    with lock:
                        scores.append((answer["id"], token))
            except (OSError, AssertionError):
                return

    workers = [threading.Thread(target=burst, args=(w,)) for w in range(6)]
    for w in workers:
        w.start()
    time.sleep(2.0)
    live.kill()
    stop.set()
    for w in workers:
        w.join()
    assert len(scores) > 10, "too few writes acknowledged before the kill to show anything: %d" % len(scores)
    db = sqlite3.connect(database)
    assert db.execute("PRAGMA integrity_check").fetchall() == [("ok",)]
    kept_tokens = {row[0] for row in db.execute("SELECT token FROM tokens")}
    kept_scores = {(row[0], row[1]) for row in db.execute("SELECT id, token FROM scores")}
    db.close()
    assert set(tokens) <= kept_tokens, "acknowledged tokens lost: %d" % len(set(tokens) - kept_tokens)
    assert set(scores) <= kept_scores, "acknowledged scores lost: %s" % (set(scores) - kept_scores)
    again = Server(stand_in, database)
    try:
        assert request(again.url, "GET", "/api/health")[0] == 200
    finally:
        again.stop()
    print("SIGKILL: %d tokens and %d scores acknowledged, all kept; integrity ok" % (len(tokens), len(scores)))


def table_ids(url):
    """The ids of the whole table, page by page."""
    ids, offset = [], 0
    while True:
        rows = request(url, "GET", "/api/scores?limit=100&offset=%d" % offset)[1]["scores"]
        ids += [row["id"] for row in rows]
        if len(rows) < 100:
            return ids
        offset += 100


def backup_and_moderation_beside_a_live_server(stand_in, folder):
    """A backup taken during a burst of submissions restores to a table with every score
    acknowledged before it began; hide, restore and refuse-name act on the live table and
    leave their audit lines."""
    database = os.path.join(folder, "live.sqlite")
    copy = os.path.join(folder, "copy.sqlite")
    live = Server(stand_in, database)
    scores = []
    lock = threading.Lock()
    stop = threading.Event()

    def burst(worker):
        n = 0
        while not stop.is_set():
            n += 1
            client = "10.%d.%d.%d" % (worker, n // 250, n % 250)
            token, replay = play(live.url, client=client, score=n)
            status, answer = submit(live.url, replay, client=client)
            assert status == 201, (status, answer)
            with lock:
                scores.append(answer["id"])

    def admin(*args):
        return subprocess.run([stand_in] + list(args), capture_output=True, text=True, timeout=60)

    workers = [threading.Thread(target=burst, args=(w,)) for w in range(4)]
    try:
        for w in workers:
            w.start()
        wait_for(lambda: len(scores) >= 10, "10 scores acknowledged")
        with lock:
            before = list(scores)
        done = admin("backup", "--database", database, copy)
        wait_for(lambda: len(scores) > len(before) + 5, "a score acknowledged after the backup")
    finally:
        stop.set()
        for w in workers:
            w.join()
    assert done.returncode == 0, done
    assert admin("backup", "--database", database, copy).returncode == 1  # never over a file
    restored = Server(stand_in, copy)
    try:
        kept = set(table_ids(restored.url))
    finally:
        restored.stop()
    assert set(before) <= kept, "acknowledged before the backup, missing from it: %s" % (set(before) - kept)

    cheat = before[0]
    assert admin("admin", "--database", database, "hide", str(cheat), "an edited replay").returncode == 0
    wait_for(lambda: cheat not in table_ids(live.url), "the hidden score off the table")
    assert request(live.url, "GET", "/api/replays/%d" % cheat)[0] == 200  # kept for review
    listed = admin("admin", "--database", database, "list", "10000").stdout
    assert re.search(r"^%d .* hidden$" % cheat, listed, re.M), listed
    assert admin("admin", "--database", database, "restore", str(cheat), "reviewed").returncode == 0
    wait_for(lambda: cheat in table_ids(live.url), "the restored score back")
    assert admin("admin", "--database", database, "refuse-name", "Rude  Word", "offensive").returncode == 0
    token, replay = play(live.url, client="192.0.2.77")
    status, answer = submit(live.url, replay, name=" rude word ", client="192.0.2.77")
    assert status == 400 and answer["error"] == "This table does not take that name; choose another.", answer
    for bad in (["hide", "x", "why"], ["hide", str(cheat)], ["restore", "999999", "why"], ["frob"]):
        refused = admin("admin", "--database", database, *bad)
        assert refused.returncode in (1, 2) and refused.stderr.startswith("zolga-virade-server: "), (bad, refused)
    audit = admin("admin", "--database", database, "audit").stdout.splitlines()
    assert [line.split("\t")[1:] for line in audit] == [
        ["refuse-name", "Rude Word", "offensive"], ["restore", str(cheat), "reviewed"],
        ["hide", str(cheat), "an edited replay"]], audit
    live.stop()
    print("backup: %d scores acknowledged before it, all in the copy; hide, restore, refuse-name audited"
          % len(before))


def two_servers_share_one_postgresql(stand_in, url_file):
    address = open(url_file).read().split("\n")[0]
    name = "zv_two_%d" % os.getpid()
    subprocess.run(["psql", address, "-q", "-c", "DROP DATABASE IF EXISTS %s" % name, "-c", "CREATE DATABASE %s" % name],
                   check=True, capture_output=True)
    parts = urllib.parse.urlsplit(address)
    shared = urllib.parse.urlunsplit(parts._replace(path="/" + name))
    first, second = Server(stand_in, shared), Server(stand_in, shared)
    try:
        token, replay = play(first.url, score=500)
        status, answer = submit(second.url, replay)
        assert status == 201 and answer["rank"] == 1, (status, answer)
        assert submit(first.url, replay)[0] == 409
        # One token sent to both at once: the database lets one through.
        token, replay = play(second.url, score=900)
        answers = []
        racers = [threading.Thread(target=lambda s=s: answers.append(submit(s.url, replay)[0])) for s in (first, second)]
        for r in racers:
            r.start()
        for r in racers:
            r.join()
        assert sorted(answers) == [201, 409], answers
        for server in (first, second):
            rows = request(server.url, "GET", "/api/scores")[1]["scores"]
            assert [(r["rank"], r["score"]) for r in rows] == [(1, 900), (2, 500)], rows
        assert request(first.url, "GET", "/api/health")[1]["database"] == "postgresql"
        # A live game started through one is listed by the other, which makes the same keys.
        status, game = request(second.url, "POST", "/api/games")
        status, started = request(first.url, "POST", "/api/live?width=800&height=600&name=LIVE&token=" + game["token"])
        assert status == 201, (status, started)
        listed = request(second.url, "GET", "/api/live")[1]["games"]
        assert [(g["id"], g["name"]) for g in listed] == [(started["id"], "LIVE")], listed
        status, key = request(second.url, "GET", "/api/live/%s/key?epoch=1" % started["id"])
        assert status == 200 and key["key"] == started["keys"]["1"], (status, key, started)
    finally:
        first.stop()
        second.stop()
        subprocess.run(["psql", address, "-q", "-c", "DROP DATABASE IF EXISTS %s" % name], capture_output=True)
    print("PostgreSQL: a token issued by one server was used once through the other; both rank the same table; "
          "a live game started through one is listed by the other, with the same keys")


def main():
    server, stand_in, url_file = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as folder:
        command_line(server, folder)
        only_live_games_are_ranked_by_default(stand_in, folder)
        sigterm_finishes_requests_in_hand(stand_in, folder)
        sigkill_loses_nothing_acknowledged(stand_in, folder)
        backup_and_moderation_beside_a_live_server(stand_in, folder)
    two_servers_share_one_postgresql(stand_in, url_file)


if __name__ == "__main__":
    main()
