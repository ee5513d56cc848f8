"""The server's HTTP layer as a whole process on the open internet, over real sockets on
127.0.0.x: floods of half headers, slow bodies and idle connections from many addresses
leave the health check and the top 10 answering; the per-address cap; 411 for a POST with
no length; the trusted proxy rule both ways; one server per port; a replay sent with no
Content-Type; the headers that protect the page and the API; the metrics.

    test_http.py STAND_IN_SERVER
"""

import base64
import hashlib
import os
import re
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serverproc import Server, free_port, play, stand_in_replay  # noqa: E402

GENEROUS = 120  # seconds: a deadline for what should take a moment, on a busy machine


def source(n):
    """The n-th loopback source address from 127.0.0.2 on, 250 to each third byte."""
    return "127.0.%d.%d" % (n // 250, n % 250 + 2)


def connect(port, src="127.0.0.1", blocking=True):
    s = socket.socket()
    s.bind((src, 0))
    if blocking:
        s.settimeout(GENEROUS)
        s.connect(("127.0.0.1", port))
    else:
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
    return s


def read_answer(s):
    """(status, headers with lower-case names, body) of one answer, or None if the server closed first."""
    data = b""
    while b"\r\n\r\n" not in data:
        try:
            chunk = s.recv(65536)
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            return None
        data += chunk
    head, body = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0"))
    while len(body) < length:
        chunk = s.recv(65536)
        if not chunk:
            break
        body += chunk
    return int(lines[0].split()[1]), headers, body


def ask(port, method, path, body=b"", headers=(), src="127.0.0.1", length=True):
    """One request on a connection of its own; its answer (see read_answer)."""
    with connect(port, src) as s:
        lines = ["%s %s HTTP/1.1" % (method, path), "Host: zv", "Connection: close"] + list(headers)
        if length:
            lines.append("Content-Length: %d" % len(body))
        s.sendall(("\r\n".join(lines) + "\r\n\r\n").encode() + body)
        return read_answer(s)


def closed_by_server(socks, deadline):
    """Waits until the server has closed every socket (EOF or reset); how many it has."""
    sel = selectors.DefaultSelector()
    for s in socks:
        s.setblocking(False)
        sel.register(s, selectors.EVENT_READ)
    closed = 0
    while closed < len(socks) and time.monotonic() < deadline:
        for key, _ in sel.select(timeout=1):
            try:
                data = key.fileobj.recv(65536)
            except BlockingIOError:
                continue
            except ConnectionResetError:
                data = b""
            if not data:
                sel.unregister(key.fileobj)
                closed += 1
    sel.close()
    return closed


def metric(port, name):
    status, _, body = ask(port, "GET", "/metrics")
    assert status == 200, status
    found = re.search(r"^%s (\d+)" % re.escape(name), body.decode(), re.M)
    return int(found.group(1)) if found else None


def answers_while_flooded(stand_in, folder):
    """10,000 idle kept-alive connections, 1,000 half headers and 200 slow bodies from 1,100
    loopback addresses, all held at once: health and the top 10 still answer, and the half
    headers and slow bodies are closed by the server's deadlines."""
    metrics = free_port()
    live = Server(stand_in, os.path.join(folder, "flood.sqlite"), "--metrics-listen", "127.0.0.1:%d" % metrics)
    held = []
    try:
        sel = selectors.DefaultSelector()
        # Idle: each has asked once and keeps its connection, as browsers do.
        for n in range(10000):
            s = connect(live.port, source(n % 1100), blocking=False)
            held.append(s)
            sel.register(s, selectors.EVENT_WRITE)
        pending = len(held)
        deadline = time.monotonic() + GENEROUS
        while pending and time.monotonic() < deadline:
            for key, _ in sel.select(timeout=1):
                key.fileobj.send(b"GET /api/nothing HTTP/1.1\r\nHost: zv\r\n\r\n")
                sel.unregister(key.fileobj)
                pending -= 1
        assert pending == 0, "%d idle connections never connected" % pending
        half = [connect(live.port, source(n)) for n in range(1000)]
        for s in half:
            s.sendall(b"GET /api/health HTTP/1.1\r\nHost: zv\r\nX-Waiting: ")
        slow = [connect(live.port, source(n)) for n in range(200)]
        for s in slow:
            s.sendall(b"POST /api/scores?name=SLOW HTTP/1.1\r\nHost: zv\r\nContent-Length: 1000000\r\n\r\nZVTEST")
        # Every one of them open at once, as the server counts them.
        deadline = time.monotonic() + GENEROUS
        while metric(metrics, "zolga_open_connections") < 11200 and time.monotonic() < deadline:
            time.sleep(0.2)
        assert metric(metrics, "zolga_open_connections") >= 11200
        for path in ("/api/health", "/api/scores?limit=10"):
            status, headers, body = ask(live.port, "GET", path)
            assert status == 200, (path, status, body)
        closed = closed_by_server(half + slow, time.monotonic() + GENEROUS)
        assert closed == len(half) + len(slow), "%d of %d half headers and slow bodies closed" % (closed, 1200)
        assert ask(live.port, "GET", "/api/health")[0] == 200
        for s in held + half + slow:
            s.close()
    finally:
        live.stop()
    print("flood: 10,000 idle, 1,000 half headers and 200 slow bodies held; health and the top 10 answered; "
          "the half headers and slow bodies closed by their deadlines")


def caps_and_lengths(stand_in, folder):
    live = Server(stand_in, os.path.join(folder, "caps.sqlite"), "--max-connections-per-address", "5")
    try:
        mine = [connect(live.port, "127.0.0.5") for _ in range(5)]
        # Each is counted once the server has taken it: a request answered on each shows it.
        for s in mine:
            s.sendall(b"GET /api/nothing HTTP/1.1\r\nHost: zv\r\n\r\n")
            assert read_answer(s)[0] == 404
        status, headers, body = ask(live.port, "GET", "/api/health", src="127.0.0.5")
        assert status == 503 and b"Too many connections from this address" in body, (status, body)
        assert ask(live.port, "GET", "/api/health", src="127.0.0.6")[0] == 200, "another address is not harmed"
        mine.pop().close()
        deadline = time.monotonic() + GENEROUS
        while ask(live.port, "GET", "/api/health", src="127.0.0.5")[0] != 200:
            assert time.monotonic() < deadline, "a closed connection was never given back to its address"
            time.sleep(0.1)
        for s in mine:
            s.close()

        # A POST with no length is refused at once, and so is a body over the limit, with a sentence.
        for path, body, length, expected, sentence in (
                ("/api/scores?name=ACE", b"", False, 411, b"Content-Length"),
                ("/api/games", b"", False, 411, b"Content-Length"),
                ("/api/scores?name=ACE", b"Z" * (4 * 1024 * 1024 + 1), True, 413, b"at most 4 MB"),
        ):
            status, headers, answer = ask(live.port, "POST", path, body, length=length)
            assert status == expected and sentence in answer, (path, status, answer)
            assert headers.get("content-type") == "application/json", headers

        # A replay sent with no Content-Type at all, as curl --data-binary sends a file: the
        # body is the replay whatever its label, so only what is really too big is refused.
        token, replay = play(live.url, client="198.51.100.40")
        padded = replay + b" " * (64 * 1024)
        status, _, answer = ask(live.port, "POST", "/api/scores?name=CURL", padded,
                                headers=["X-Test-Client: 198.51.100.40"])
        assert status == 201, (status, answer)
        status, _, answer = ask(live.port, "POST", "/api/scores?name=CURL", b"\x00" * (900 * 1024),
                                headers=["X-Test-Client: 198.51.100.41"])
        assert status == 400, (status, answer)
    finally:
        live.stop()
    print("caps: a sixth connection from one address refused, others served; 411 and 413 at once; "
          "a replay with no Content-Type ranked")


def who_the_client_is(stand_in, folder):
    """The forwarded address counts only from a trusted proxy: 31 games from 31 forwarded
    addresses through the proxy are all started, while 31 from one untrusted peer naming 31
    addresses hit the limit of 30 a minute; a trusted proxy naming no address is refused."""
    live = Server(stand_in, os.path.join(folder, "proxy.sqlite"))
    try:
        for n in range(31):
            status = ask(live.port, "POST", "/api/games", headers=["X-Test-Client: 203.0.113.%d" % n])[0]
            assert status == 201, (n, status)
        statuses = [ask(live.port, "POST", "/api/games", headers=["X-Test-Client: 203.0.113.%d" % n],
                        src="127.0.0.9")[0] for n in range(31)]
        assert statuses == [201] * 30 + [429], statuses
        for bad in ("not an address", "", "203.0.113.999", "unknown"):
            status, _, answer = ask(live.port, "POST", "/api/games", headers=["X-Test-Client: " + bad])
            assert status == 400 and b"holds no client address" in answer, (bad, status, answer)
            # The same from a peer not trusted is no concern of the server's: the header is ignored.
            assert ask(live.port, "POST", "/api/games", headers=["X-Test-Client: " + bad], src="127.0.0.10")[0] == 201
        # A chain (X-Forwarded-For): the address the trusted proxy itself added, the last one.
        assert ask(live.port, "POST", "/api/games", headers=["X-Test-Client: junk, 203.0.113.77"])[0] == 201
    finally:
        live.stop()
    print("client address: believed from the trusted proxy, ignored from others, refused when not an address")


def one_server_per_port(stand_in, folder):
    live = Server(stand_in, os.path.join(folder, "port.sqlite"))
    try:
        done = subprocess.run([stand_in, "--listen", "127.0.0.1:%d" % live.port, "--database",
                               os.path.join(folder, "port2.sqlite"), "--web", ""],
                              capture_output=True, text=True, timeout=60)
        assert done.returncode == 1, done
        lines = done.stderr.strip().split("\n")
        assert len(lines) == 1 and "cannot listen on 127.0.0.1:%d" % live.port in lines[0] \
            and "in use" in lines[0], done.stderr
        assert ask(live.port, "GET", "/api/health")[0] == 200
    finally:
        live.stop()
    print("port: a second server on a port in use ends with one sentence")


def protecting_headers(stand_in, folder):
    web = os.path.join(folder, "web")
    os.makedirs(web)
    script = "\n  document.title = 'Z';\n"
    style = "body { color: #ccc; }"
    with open(os.path.join(web, "index.html"), "w") as f:
        f.write("<!DOCTYPE html><html><head><style>%s</style></head><body>"
                "<canvas oncontextmenu=\"event.preventDefault()\"></canvas><script>%s</script>"
                "<script src=\"page.js\"></script></body></html>" % (style, script))
    with open(os.path.join(web, "page.js"), "w") as f:
        f.write("var z = 1;")
    metrics = free_port()
    live = Server(stand_in, os.path.join(folder, "headers.sqlite"), "--web", web,
                  "--metrics-listen", "127.0.0.1:%d" % metrics)

    def sha(text):
        return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()

    try:
        answers = {path: ask(live.port, "GET", path) for path in ("/", "/page.js", "/api/health", "/api/nothing")}
        for path, (status, headers, body) in answers.items():
            assert headers.get("x-content-type-options") == "nosniff", (path, headers)
            assert headers.get("x-frame-options") == "DENY", (path, headers)
            assert headers.get("referrer-policy") == "no-referrer", (path, headers)
            assert "frame-ancestors 'none'" in headers.get("content-security-policy", ""), (path, headers)
            assert (headers.get("cache-control") == "no-store") == path.startswith("/api/"), (path, headers)
        policy = answers["/"][1]["content-security-policy"]
        scripts = re.search(r"script-src ([^;]*)", policy).group(1).split()
        for needed in ("'self'", "'wasm-unsafe-eval'", sha(script), sha("event.preventDefault()"), "'unsafe-hashes'"):
            assert needed in scripts, (needed, policy)
        assert "'unsafe-inline'" not in policy and "'unsafe-eval'" not in policy, policy
        assert sha(style) in re.search(r"style-src ([^;]*)", policy).group(1), policy
        assert answers["/page.js"][1]["content-type"] == "text/javascript"
        assert answers["/"][1]["content-type"] == "text/html"
        # The metrics count what was answered, by route and status.
        status, _, body = ask(metrics, "GET", "/metrics")
        text = body.decode()
        counted = {m.group(1, 2): int(m.group(3)) for m in
                   re.finditer(r'zolga_http_requests_total\{route="(\w+)",status="(\d+)"\} (\d+)', text)}
        assert counted.get(("health", "200"), 0) >= 1 and counted.get(("page", "200")) == 2, text
        assert counted.get(("none", "404")) == 1, text
        assert "zolga_verification_seconds_count 0" in text and "zolga_database_errors_total 0" in text, text
        assert ask(metrics, "GET", "/api/health")[0] == 404, "the metrics' address serves nothing else"
    finally:
        live.stop()
    print("headers: nosniff, no framing, no referrer, a policy with the page's inline code by hash; metrics")


def main():
    stand_in = sys.argv[1]
    # Our own sockets for the flood: the soft limit is often 1,024.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with tempfile.TemporaryDirectory() as folder:
        caps_and_lengths(stand_in, folder)
        who_the_client_is(stand_in, folder)
        one_server_per_port(stand_in, folder)
        protecting_headers(stand_in, folder)
        if hard < 12000:
            print("SKIP flood: this machine allows %d open files, the flood needs 12,000" % hard)
        else:
            answers_while_flooded(stand_in, folder)


if __name__ == "__main__":
    main()
