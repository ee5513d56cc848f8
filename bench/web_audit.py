"""The page measured as the web measures pages: Lighthouse (pinned in web/audit/, installed
by make web-audit into the build folder) on the page that `make web` built, served from
127.0.0.1, with Debian's Chromium headless; both presets, mobile and desktop. Prints the
four category scores and the total blocking time of each. A benchmark, not a test.

Usage: /usr/bin/python3 bench/web_audit.py path/to/dist/web path/to/lighthouse-folder
"""

import functools
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading

CHROMIUM = "/usr/bin/chromium"
CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def audit(lighthouse, url, preset, out):
    flags = ["--output=json", "--output-path=" + out, "--quiet", "--chrome-path=" + CHROMIUM,
             "--chrome-flags=--headless=new --no-sandbox --disable-dev-shm-usage --use-angle=swiftshader"
             " --enable-unsafe-swiftshader",
             "--only-categories=" + ",".join(CATEGORIES)]
    if preset == "desktop":
        flags.append("--preset=desktop")
    subprocess.run([lighthouse, url] + flags, check=True)
    with open(out) as f:
        report = json.load(f)
    scores = {c: report["categories"][c]["score"] for c in CATEGORIES}
    tbt = report["audits"]["total-blocking-time"]["numericValue"]
    print("%-8s Performance %3.0f  Accessibility %3.0f  Best Practices %3.0f  SEO %3.0f  total blocking time %5.0f ms"
          % (preset, 100 * scores["performance"], 100 * scores["accessibility"], 100 * scores["best-practices"],
             100 * scores["seo"], tbt))
    for category in CATEGORIES:  # what kept a category below 100, for the one who mends it
        for ref in report["categories"][category]["auditRefs"]:
            result = report["audits"][ref["id"]]
            if ref["weight"] > 0 and result["score"] is not None and result["score"] < 1:
                print("         %s: %s (%s)" % (category, result["title"], result.get("displayValue", "")))


def main(folder, tools):
    lighthouse = os.path.join(tools, "node_modules", ".bin", "lighthouse")
    handler = functools.partial(_QuietHandler, directory=os.path.abspath(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    files = [os.path.join(folder, name) for name in os.listdir(folder)]
    print("dist/web: %d bytes in %d files" % (sum(os.path.getsize(f) for f in files), len(files)))
    try:
        with tempfile.TemporaryDirectory(prefix="zv-audit-") as tmp:
            for preset in ("mobile", "desktop"):
                audit(lighthouse, url, preset, os.path.join(tmp, preset + ".json"))
    finally:
        server.shutdown()
        server.server_close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1], sys.argv[2])
