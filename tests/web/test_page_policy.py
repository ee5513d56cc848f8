"""The page as the score server serves it runs under the server's Content-Security-Policy
with no violation: loaded, started, a token fetched from the table and a game under way,
with the sound worker and the service worker, not one directive is broken (every violation
is caught as it happens, before the page's own scripts, and the browser's console is clean).
The server is the real program on 127.0.0.1."""

import os
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "server"))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402
import serverproc  # noqa: E402

VIOLATIONS = """
window.__zvViolations = [];
document.addEventListener("securitypolicyviolation", function (e) {
  window.__zvViolations.push(e.violatedDirective + " " + e.blockedURI + " " + e.sourceFile + ":" + e.lineNumber);
});
"""


def test(folder, build):
    server_binary = os.path.join(build, "server", "zolga-virade-server")
    with tempfile.TemporaryDirectory(prefix="zv-policy-") as scratch:
        server = serverproc.Server(server_binary, os.path.join(scratch, "policy.sqlite"), "--web", os.path.abspath(folder),
                                    rank_offline=False)
        try:
            with webpage.Page(folder, url=server.url + "/", probes=[VIOLATIONS]) as page:
                page.wait_for_state("ready")
                page.key(Keys.ENTER)  # the program starts: the title, its music and a token ahead
                page.wait_for(lambda: page.js("return Module._zv_has_next_token();"), 20, "a token from the table")
                page.key(Keys.ENTER)
                page.wait_for(lambda: page.js("return Module._zv_screen();") == 1, 10, "a game under way")
                page.js("navigator.serviceWorker.ready.then(function () { window.__zvSWReady = true; });")
                page.wait_for(lambda: page.js("return window.__zvSWReady === true;"), 60, "the service worker installed")
                violations = page.js("return window.__zvViolations;")
                check(violations == [], "the page breaks its policy: %s" % violations)
                page.check_console_clean()
        finally:
            server.stop()
    print("the page ran under the server's Content-Security-Policy with no violation")


if __name__ == "__main__":
    webpage.run(test)
