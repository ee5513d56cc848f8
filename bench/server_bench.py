"""The score server's figures: verified submissions a second (ten-minute games of the bot
through the game's own check, bench/server/SubmitBench.cpp; goal: at least 20 a second),
then reads of the world table's top 10 per second, with Debian's wrk at 64 connections,
from the server on SQLite and on a scratch PostgreSQL cluster, each holding 1,000 scores.

    server_bench.py BUILD_DIR

The scores are submitted through the stand-in replay check of the server's tests (the
table's reads do not depend on how a score was verified). Goal: at least 10,000 reads a
second with the 99th percentile under 10 ms.
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))
from serverproc import Server, play, submit  # noqa: E402

SCORES = 1000


def fill(server):
    for n in range(SCORES):
        client = "10.9.%d.%d" % (n // 250, n % 250)
        token, replay = play(server.url, client=client, score=(n * 7919) % 100000)
        status, answer = submit(server.url, replay, name="P%d" % n, client=client)
        assert status == 201, answer


def wrk(server):
    done = subprocess.run(["wrk", "-t2", "-c64", "-d10s", "--latency", server.url + "/api/scores?limit=10"],
                          capture_output=True, text=True, check=True)
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", done.stdout).group(1))
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", done.stdout)
    p99_ms = float(p99.group(1)) * {"us": 0.001, "ms": 1, "s": 1000}[p99.group(2)]
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", done.stdout)
    return rate, p99_ms, int(errors.group(1)) if errors else 0


def report(kind, server):
    start = time.monotonic()
    fill(server)
    seconds = time.monotonic() - start
    print("%-10s %d games started and submitted one after another in %.1f s: %.0f a second "
          "(the server's own cost: token, isolated check of a stand-in replay, commit)"
          % (kind, SCORES, seconds, SCORES / seconds))
    rate, p99_ms, errors = wrk(server)
    print("%-10s top-10 reads: %8.0f per second, p99 %.2f ms, %d errors (64 connections, 10 s)"
          % (kind, rate, p99_ms, errors))


def main():
    submissions = [os.path.join(sys.argv[1], "server", "zolga-server-submit-bench"),
                   os.path.join(sys.argv[1], "zolga-replaybot"), "60", "16"]
    print("Verified submissions: " + subprocess.run(submissions, capture_output=True, text=True, check=True).stdout)
    stand_in = os.path.join(sys.argv[1], "server", "zolga-virade-server-standin")
    with tempfile.TemporaryDirectory() as folder:
        server = Server(stand_in, os.path.join(folder, "bench.sqlite"))
        try:
            report("SQLite", server)
        finally:
            server.stop()
        url_file = os.path.join(folder, "postgres.url")
        cluster = os.path.join(ROOT, "tests", "server", "pgcluster.py")
        subprocess.run(["/usr/bin/python3", cluster, "start", url_file], check=True, stdout=subprocess.DEVNULL)
        try:
            server = Server(stand_in, open(url_file).read().split("\n")[0])
            try:
                report("PostgreSQL", server)
            finally:
                server.stop()
        finally:
            subprocess.run(["/usr/bin/python3", cluster, "stop", url_file], stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
