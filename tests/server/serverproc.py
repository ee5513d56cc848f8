"""Starting, stopping and talking to whole server processes in the server's tests."""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request

CLIENT_HEADER = "X-Test-Client"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """One server process on a free port of 127.0.0.1, taking client addresses from a header
    (the test's own connections, from 127.0.0.1, are its trusted proxy) so that a burst from
    one test is not counted as one client. It ranks games played with no live game too, as the
    tests of the check itself send them, unless rank_offline is false (the table served by
    default)."""

    def __init__(self, binary, database, *extra, rank_offline=True):
        self.port = free_port()
        self.url = "http://127.0.0.1:%d" % self.port
        self.process = subprocess.Popen(
            [binary, "--listen", "127.0.0.1:%d" % self.port, "--database", database, "--web", "",
             "--client-address-header", CLIENT_HEADER, "--trusted-proxy", "127.0.0.1"]
            + (["--rank-offline-games"] if rank_offline else []) + list(extra),
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("the server ended at start: " + self.process.stderr.read())
            try:
                if request(self.url, "GET", "/api/health")[0] == 200:
                    return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("the server did not answer within 20 s")

    def kill(self):
        self.process.kill()
        self.process.wait()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        return self.process.wait(timeout=30)


def request(base, method, path, body=None, client="192.0.2.1", timeout=30):
    """(status, decoded JSON or bytes) of one request."""
    req = urllib.request.Request(base + path, data=body if body is not None else (b"" if method == "POST" else None),
                                 method=method, headers={CLIENT_HEADER: client})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as res:
            status, data, kind = res.status, res.read(), res.headers.get("Content-Type")
    except urllib.error.HTTPError as e:
        status, data, kind = e.code, e.read(), e.headers.get("Content-Type")
    return status, json.loads(data) if kind == "application/json" else data


def stand_in_replay(token, seed, score=1000, play_ms=60000, what=""):
    """The stand-in check's replay (tests/server/StandInReplay.h)."""
    text = "ZVTEST %s %s 7 %d 2 3600 %d %s" % (token, seed, score, play_ms, what)
    return text.strip().encode()


def play(base, client="192.0.2.1", score=1000, what=""):
    """A token from the server and a replay for it."""
    status, game = request(base, "POST", "/api/games", client=client)
    assert status == 201, (status, game)
    return game["token"], stand_in_replay(game["token"], game["seed"], score=score, play_ms=0, what=what)


def submit(base, replay, name="ACE", client="192.0.2.1"):
    return request(base, "POST", "/api/scores?name=" + urllib.request.quote(name), replay, client=client)
