"""Offline and updated: after one visit the service worker keeps the page, so that with the
network gone (Chromium's DevTools protocol offline, and the page's server stopped) a reload
shows the invitation and a game plays with its sounds; a new build put on the server is
what the page runs after the next visit, whole: no load ever mixes files of two builds,
and the old build's cache is gone."""

import os
import shutil
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import webpage  # noqa: E402
from webpage import Keys, check  # noqa: E402
from test_playing import boundary_line  # noqa: E402

ROOT = os.path.join(here, "..", "..")
OPENING, PLAYER_SHOT = 4.30, 0.20  # seconds of the two sounds' buffers

# Each load of the page notes which build its page and its script came from.
BUILD_PROBE = """
document.addEventListener("DOMContentLoaded", function () {
  var loads = JSON.parse(sessionStorage.getItem("zv-loads") || "[]");
  var marked = document.querySelector("meta[name=zv-test-build]");
  loads.push([marked ? marked.content : "1", String(window.zvTestBuild || 1)]);
  sessionStorage.setItem("zv-loads", JSON.stringify(loads));
});
"""

# The names of the page's caches, and the files each keeps.
CACHES = """
var done = arguments[arguments.length - 1];
caches.keys().then(function (names) {
  return Promise.all(names.map(function (name) {
    return caches.open(name).then(function (c) { return c.keys(); })
      .then(function (requests) { return [name, requests.length]; });
  }));
}).then(done, function (e) { done(String(e)); });
"""


def kept(page, folder):
    """Waits until the service worker controls the page with every file of the folder kept."""
    page.wait_for(lambda: page.js("return !!navigator.serviceWorker.controller;"), 20, "the service worker")
    files = len(os.listdir(folder)) - 1  # all but the worker itself
    page.wait_for(lambda: [n for n, count in page.driver.execute_async_script(CACHES) if count == files], 20,
                  "the %d files kept" % files)


def play_offline(folder):
    with webpage.Page(folder) as page:
        page.wait_for_state("ready")
        kept(page, folder)
        page.cdp("Network.enable")
        page.cdp("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                 uploadThroughput=-1)
        page.server.shutdown()
        page.server.server_close()
        page.server = None
        try:
            urllib.request.urlopen(page.url, timeout=5)
            raise webpage.Failure("the page's server still answers")
        except urllib.error.URLError:
            pass

        page.driver.refresh()
        page.wait_for_state("ready", 20)
        page.key("x")
        page.wait_for(lambda: page.sounds_of(OPENING), 5, "the opening sound, offline")
        page.wait_for(lambda: page.shot().lit(0, 0, 800, 600) > 0, 5, "the title screen, offline")
        page.key(Keys.ENTER)
        page.wait_for(lambda: boundary_line(page.shot(), 50), 10, "the playing screen, offline")
        page.key(Keys.SPACE)
        page.wait_for(lambda: page.sounds_of(PLAYER_SHOT), 3, "the laser's sound, offline")
        page.check_console_clean()


def new_build(folder):
    with webpage.Page(folder, probes=[BUILD_PROBE]) as page:
        page.wait_for_state("ready")
        kept(page, folder)
        old = [name for name, _ in page.driver.execute_async_script(CACHES)]

        # The next build: another page and script, and its own worker, stamped as the build does.
        with open(os.path.join(folder, "index.html")) as f:
            html = f.read()
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(html.replace("<head>", '<head>\n<meta name="zv-test-build" content="2">'))
        with open(os.path.join(folder, "page.js"), "a") as f:
            f.write("\nwindow.zvTestBuild = 2;\n")
        subprocess.run(["cmake", "-DDIR=" + folder, "-DTEMPLATE=" + os.path.join(ROOT, "web", "sw.js"),
                        "-P", os.path.join(ROOT, "web", "stamp.cmake")], check=True)

        page.driver.refresh()  # the next visit: the kept build starts, the new one is fetched
        page.wait_for(lambda: page.js("return window.zvTestBuild === 2 && Page.state() === 'ready';"), 30,
                      "the new build at its invitation")
        loads = page.js("return JSON.parse(sessionStorage.getItem('zv-loads'));")
        check(all(load in (["1", "1"], ["2", "2"]) for load in loads) and loads[-1] == ["2", "2"],
              "the builds of (page, script) in each load: %s" % loads)
        caches = page.driver.execute_async_script(CACHES)
        check(len(caches) == 1 and caches[0][0] not in old, "the caches after the update: %s (before: %s)" % (caches, old))

        page.key("x")
        page.wait_for(lambda: page.sounds_of(OPENING), 5, "the opening sound in the new build")
        page.wait_for(lambda: page.shot().lit(0, 0, 800, 600) > 0, 5, "the title screen in the new build")
        page.check_console_clean()


def test(folder, build):
    with tempfile.TemporaryDirectory(prefix="zv-web-") as tmp:
        copy = os.path.join(tmp, "web")
        shutil.copytree(folder, copy)
        play_offline(copy)
        new_build(copy)


if __name__ == "__main__":
    webpage.run(test)
