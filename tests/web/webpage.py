"""Browser test harness: the page that `make web` built, served from 127.0.0.1 by the test
itself, in Debian's headless Chromium driven through Selenium.

A test script does:

    with webpage.Page(sys.argv[1]) as page:
        page.wait_for_state("ready")
        page.key(Keys.ENTER)
        shot = page.shot()          # the canvas, as a harness.Shot in game units (y up)

The viewport is exactly 800 x 600 CSS pixels unless a test asks otherwise, so the canvas
lies at the top-left corner at its own size and a screenshot's pixels are the game's.
Every Web Audio buffer source the page starts is counted (with its buffer's length), and
the browser's console is read at the end: a test fails on any error there.
"""

import functools
import http.server
import json
import os
import shutil
import signal
import socket
import sys
import tempfile
import threading
import time
import urllib.request
from io import BytesIO

import numpy as np
from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys  # noqa: F401 (for the tests)

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import Failure, check  # noqa: E402,F401

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# Counts the buffer sources started and stopped, before any of the page's own scripts run.
AUDIO_PROBE = """
window.__zvAudio = [];
window.__zvAudioStops = 0;
(function () {
  var start = AudioBufferSourceNode.prototype.start, stop = AudioBufferSourceNode.prototype.stop;
  AudioBufferSourceNode.prototype.start = function () {
    window.__zvAudio.push({ at: performance.now(), seconds: this.buffer ? this.buffer.duration : 0 });
    return start.apply(this, arguments);
  };
  AudioBufferSourceNode.prototype.stop = function () {
    ++window.__zvAudioStops;
    return stop.apply(this, arguments);
  };
})();
"""


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _on_alarm(signum, frame):
    raise harness.Timeout("the browser test ran past its time limit")


# For Page(probes=[HOLD_SOUNDS]): the sound worker's messages held back until the test lets
# them through (Page.let_sounds_go), so that the page stays loading for as long as it likes.
HOLD_SOUNDS = """
window.__zvHeld = [];
window.__zvLetGo = null;
var PageWorker = window.Worker;
window.Worker = function (url) {
  var worker = new PageWorker(url), deliver = null, held = true;
  worker.addEventListener("message", function (event) {
    if (held) __zvHeld.push(event);
    else deliver(event);
  });
  Object.defineProperty(worker, "onmessage", { set: function (handler) { deliver = handler; } });
  window.__zvLetGo = function () {
    held = false;
    __zvHeld.splice(0).forEach(function (event) { deliver(event); });
  };
  return worker;
};
"""


class Page:
    """A static server on a free port of 127.0.0.1 and one headless Chromium on the page."""

    def __init__(self, folder, width=800, height=600, time_limit=120, chromium_args=(), touch=False, mobile=False,
                 probes=(), url=None, scale=None):
        """mobile: Chromium's phone emulation (the page laid out as on a phone), with touch;
        probes: scripts run before the page's own, from the first load on; url: the page
        as another server serves it (the score server), in place of the test's own; scale:
        device pixels to a CSS pixel (3 on a phone, 1 on a desktop, by default)."""
        self.folder = os.path.abspath(folder)
        self.url = url
        self.width, self.height = width, height
        self.time_limit = time_limit
        self.chromium_args = list(chromium_args)
        self.mobile = mobile
        self.scale = scale or (3 if mobile else 1)  # device pixels to a CSS pixel: a phone's dense screen
        self.touch_screen = touch or mobile
        self.probes = list(probes)
        self.server = self.driver = self.profile = None

    def __enter__(self):
        check(os.path.exists(os.path.join(self.folder, "index.html")), "no page at %s: run make web" % self.folder)
        signal.signal(signal.SIGALRM, _on_alarm)
        signal.alarm(self.time_limit)
        try:
            self._serve()
            self._start_browser()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc is not None and self.driver is not None and os.environ.get("ZV_E2E_SHOTS"):
            try:
                self.driver.save_screenshot(os.path.join(os.environ["ZV_E2E_SHOTS"], "web-failure.png"))
            except Exception:
                pass
        self.close()
        signal.alarm(0)
        return False

    def close(self):
        if self.driver is not None:
            try:
                self.driver.quit()
            except Exception:
                pass
            self.driver = None
        if self.server is not None:
            self.server.shutdown()
            self.server.server_close()
            self.server = None
        if self.profile is not None:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    def _serve(self):
        if self.url:
            return
        handler = functools.partial(_QuietHandler, directory=self.folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", free_port()), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def _start_browser(self):
        self.profile = tempfile.mkdtemp(prefix="zv-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                    "--no-sandbox", "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--no-first-run", "--disable-dev-shm-usage",
                    "--autoplay-policy=user-gesture-required",
                    "--user-data-dir=" + self.profile,
                    "--window-size=%d,%d" % (self.width, self.height)] + self.chromium_args:
            options.add_argument(arg)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        for probe in [AUDIO_PROBE] + self.probes:
            self.cdp("Page.addScriptToEvaluateOnNewDocument", source=probe)
        self.resize(self.width, self.height)
        if self.touch_screen:
            self.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        self.navigated_at = time.monotonic()
        self.driver.get(self.url)

    # --- the browser

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def resize(self, width, height):
        """Gives the page a viewport of exactly width x height CSS pixels (and fires resize)."""
        self.width, self.height = width, height
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=self.scale,
                 mobile=self.mobile)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def state(self):
        return self.js("return Page.state();")

    def wait_for(self, done, timeout, what, interval=0.05):
        deadline = time.monotonic() + timeout
        while True:
            value = done()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
            time.sleep(interval)

    def wait_for_state(self, state, timeout=30):
        self.wait_for(lambda: self.state() == state, timeout, "the page's state %r (it is %r)" % (state, self.state()))

    def wait_for_sound_worker(self):
        """With HOLD_SOUNDS: the worker has started (its first message is held)."""
        self.wait_for(lambda: self.js("return !!window.__zvLetGo && __zvHeld.length > 0;"), 10,
                      "the sound worker at work")

    def let_sounds_go(self):
        self.js("__zvLetGo();")

    def message(self):
        return self.js("return document.getElementById('panel').classList.contains('off') ? null"
                       " : document.getElementById('message').textContent;")

    def canvas_rect(self):
        r = self.js("var r = document.getElementById('canvas').getBoundingClientRect();"
                    "return [r.left, r.top, r.width, r.height];")
        return tuple(r)

    def sounds(self):
        """[(page ms, seconds of the buffer)] of every buffer source started so far."""
        return [(s["at"], s["seconds"]) for s in self.js("return window.__zvAudio;")]

    def sounds_stopped(self):
        """How many buffer sources were stopped before their end."""
        return self.js("return window.__zvAudioStops;")

    def sounds_of(self, seconds):
        return [s for s in self.sounds() if abs(s[1] - seconds) < 0.01]

    def console_errors(self):
        return [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def check_console_clean(self):
        errors = self.console_errors()
        check(not errors, "errors in the browser's console: %s" % errors)

    # --- input

    def key(self, *keys):
        for key in keys:
            ActionChains(self.driver).send_keys(key).perform()

    def key_down(self, key):
        ActionChains(self.driver).key_down(key).perform()

    def key_up(self, key):
        ActionChains(self.driver).key_up(key).perform()

    def touch(self, kind, points):
        """A touch event: kind is touchStart, touchMove or touchEnd; points are (x, y) in CSS pixels."""
        self.cdp("Input.dispatchTouchEvent", type=kind,
                 touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)])

    # --- pictures

    def screenshot(self):
        """The viewport in device pixels (page.scale to a CSS pixel)."""
        png = self.driver.get_screenshot_as_png()
        return np.array(Image.open(BytesIO(png)).convert("RGB"))

    def shot(self):
        """The canvas, read in game units; the viewport must show it at 800 x 600."""
        left, top, width, height = self.canvas_rect()
        check((left, top, width, height) == (0, 0, 800, 600),
              "the canvas is at %s, not at (0, 0) at 800 x 600" % ((left, top, width, height),))
        taken = time.monotonic()
        pixels = self.screenshot()[:600, :800]
        return harness.Shot(np.ascontiguousarray(pixels), (taken + time.monotonic()) / 2)


def live_games(base):
    """The games the score server at `base` lists as played live."""
    with urllib.request.urlopen(base + "/api/live", timeout=30) as answer:
        return json.loads(answer.read())["games"]


def live_played_ms(base):
    """The longest play time among them (a token's live game waits at 0 until played)."""
    return max([game["playedMs"] for game in live_games(base)] or [0])


def quiet_line(page):
    """The page's quiet line: a ranked game went on unranked ("" when it shows none)."""
    return page.js("var q = document.getElementById('quiet'); return q.classList.contains('off') ? '' : q.textContent;")


def loaded_with(source):
    """A setup for in_new_games: the page loaded with `source` run before its own scripts,
    then waiting for the first key."""
    def setup(page):
        page.cdp("Page.addScriptToEvaluateOnNewDocument", source=source)
        page.driver.get(page.url)
        page.wait_for_state("ready")
    return setup


def in_new_games(folder, play, games=3, setup=None, **page_options):
    """Runs play(page) on a fresh page, then checks the console, until one game keeps its
    ship through play: an early attack run can take it, which is no fault of the page.
    setup(page), if given, runs on each new page first."""
    from test_playing import ShipLost
    for game in range(1, games + 1):
        with Page(folder, **page_options) as page:
            if setup:
                setup(page)
            try:
                play(page)
            except ShipLost as lost:
                print("game %d: %s" % (game, lost))
                continue
            page.check_console_clean()
            return
    raise Failure("the ship was lost early in %d games in a row" % games)


def run(test):
    """Runs test(page folder, build folder) as the script's main: exit 0 on pass, 1 on failure."""
    if len(sys.argv) != 3:
        print("usage: %s path/to/web-page-folder path/to/build" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    try:
        test(sys.argv[1], sys.argv[2])
    except (Failure, harness.Timeout) as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        sys.exit(1)
    print("PASS")
    sys.exit(0)
