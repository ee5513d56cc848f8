"""The score server under a crowd that costs it nothing useful: 10,000 idle kept-alive
connections and 1,000 that sent half a header, held at once from 1,100 loopback addresses
(127.0.0.2 and up, so that no per-address cap is what saves it). Measures, while they are
held, the latency of /api/health and of the top 10 (goal: p99 under 50 ms), and the
server's memory per idle connection (its RSS before and after them, over their count).

    server_flood.py SERVER_BINARY [IDLE [HALF]]

SERVER_BINARY is a server taking --listen, --database and --web (the stand-in server of the
tests serves here). Connections the server refuses or drops are counted and reported.
"""

import os
import resource
import selectors
import socket
import sys
import tempfile
import time

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))
from serverproc import Server, play, submit  # noqa: E402


def source(n):
    return "127.0.%d.%d" % (n // 250, n % 250 + 2)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def open_all(port, count, first_bytes, src_offset):
    """count non-blocking connections from many sources, each sending first_bytes once connected."""
    sel = selectors.DefaultSelector()
    socks = []
    for n in range(count):
        s = socket.socket()
        s.bind((source((n + src_offset) % 1100), 0))
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        socks.append(s)
        sel.register(s, selectors.EVENT_WRITE)
    pending, deadline = count, time.monotonic() + 120
    while pending and time.monotonic() < deadline:
        for key, _ in sel.select(timeout=1):
            try:
                key.fileobj.send(first_bytes)
            except OSError:
                pass
            sel.unregister(key.fileobj)
            pending -= 1
    sel.close()
    return socks


def still_open(socks):
    """How many the server has not closed (no EOF, no reset); answers waiting are read and dropped."""
    alive = 0
    for s in socks:
        try:
            while True:
                data = s.recv(65536)
                if not data:
                    break
        except BlockingIOError:
            alive += 1
        except OSError:
            pass
    return alive


def latency_ms(port, path, count=200):
    """Latencies of count requests, each on a connection of its own from 127.0.0.1 (the
    server's own new-connection path, where a flood hurts); failures as None."""
    times = []
    request = ("GET %s HTTP/1.1\r\nHost: zv\r\nConnection: close\r\n\r\n" % path).encode()
    for _ in range(count):
        start = time.perf_counter()
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
                s.sendall(request)
                answer = b""
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    answer += chunk
            ok = answer.startswith(b"HTTP/1.1 200")
        except OSError:
            ok = False
        times.append((time.perf_counter() - start) * 1000 if ok else None)
    return times


def summary(times):
    good = sorted(t for t in times if t is not None)
    if not good:
        return "no answer of 200 in %d" % len(times)
    p = lambda q: good[min(len(good) - 1, int(q * len(good)))]  # noqa: E731
    return "p50 %.2f ms, p99 %.2f ms, max %.2f ms, %d of %d not 200" % (
        p(0.5), p(0.99), good[-1], len(times) - len(good), len(times))


def main():
    binary = sys.argv[1]
    idle = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    half = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with tempfile.TemporaryDirectory() as folder:
        server = Server(binary, os.path.join(folder, "flood.sqlite"))
        try:
            for n in range(100):
                token, replay = play(server.url, client="10.8.0.%d" % n, score=n * 37)
                submit(server.url, replay, name="P%d" % n, client="10.8.0.%d" % n)
            print("quiet:       health %s" % summary(latency_ms(server.port, "/api/health")))
            print("quiet:       top 10 %s" % summary(latency_ms(server.port, "/api/scores?limit=10")))
            before = rss_kb(server.process.pid)
            idle_socks = open_all(server.port, idle, b"GET /api/nothing HTTP/1.1\r\nHost: zv\r\n\r\n", 0)
            time.sleep(2)  # let the server take them all and answer each
            after = rss_kb(server.process.pid)
            open_idle = still_open(idle_socks)
            print("idle:        %d opened, %d still open after their first answer; server RSS %d -> %d KB, "
                  "%.2f KB per connection" % (idle, open_idle, before, after, (after - before) / max(open_idle, 1)))
            half_socks = open_all(server.port, half, b"GET /api/health HTTP/1.1\r\nHost: zv\r\nX-Half: ", 100)
            time.sleep(1)
            print("held:        %d idle and %d half-header connections still open" %
                  (still_open(idle_socks), still_open(half_socks)))
            print("flooded:     health %s" % summary(latency_ms(server.port, "/api/health")))
            print("flooded:     top 10 %s" % summary(latency_ms(server.port, "/api/scores?limit=10")))
            print("after:       %d idle and %d half-header connections still open" %
                  (still_open(idle_socks), still_open(half_socks)))
            for s in idle_socks + half_socks:
                s.close()
        finally:
            server.stop()


if __name__ == "__main__":
    main()
