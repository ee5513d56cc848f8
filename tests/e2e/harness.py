"""Real-window test harness: the game under Xvfb, driven with xdotool, seen through screenshots.

A test script does:

    with harness.Game(sys.argv[1]) as game:
        shot = game.shot()
        harness.check(shot.count(0, 400, 800, 452, CYAN) > 100, "title caption missing")
        game.key("Return")

Every process the harness starts (Xvfb, the game) is ended by its pid when the block
ends, on failure or exception too, again at interpreter exit, and on the global
timeout (SIGALRM), so a test never leaves a display or a game behind.

Coordinates are the game's own: window units with y growing upwards from the bottom
edge of the window, as the game draws them. Rectangles are half-open: x0 <= x < x1.
"""

import atexit
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

WINDOW_TITLE = "Zolga Virade"
SCREEN = "1024x768x24"
FIRST_DISPLAY = 90
LAST_DISPLAY = 160

WHITE = (255, 255, 255)
CYAN = (0, 255, 255)
MAGENTA = (255, 0, 255)
TITLE_BLUE = (0, 128, 255)
ALIEN_BLUE = (10, 120, 255)
ORANGE = (255, 128, 0)
GREEN = (0, 255, 0)


class Failure(Exception):
    """A check of the test failed; the message says what was expected and seen."""


class Timeout(Exception):
    """The test ran past its global time limit."""


class Skip(Exception):
    """The test does not apply to this build; ctest reports it as skipped."""


SKIPPED = 77  # the exit code ctest is told means "skipped"


def check(condition, message):
    """Fails the test with the message when the condition is false."""
    if not condition:
        raise Failure(message)


_live = []  # every Popen still running that the harness started


def _end_process(proc, grace=3.0):
    """Ends one process we started: SIGTERM, then SIGKILL after the grace period."""
    if proc.poll() is None:
        try:
            proc.terminate()
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=grace)
        except ProcessLookupError:
            pass
    if proc in _live:
        _live.remove(proc)


def _end_all():
    for proc in reversed(list(_live)):
        _end_process(proc)


def _on_alarm(signum, frame):
    raise Timeout("the test ran past its time limit")


atexit.register(_end_all)


# The software GL driver that draws under Xvfb, and what its leaks are suppressed by.
GL_DRIVER = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"
LEAK_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")


def uses_asan(binary):
    done = subprocess.run(["ldd", binary], capture_output=True, text=True)
    return "libasan" in done.stdout


def _add_option(options, option):
    return option if not options else options + ":" + option


def _check_leaks_but_the_drivers(env):
    """In a sanitizer build the leak check at exit also finds the GL driver's window
    buffers, which it holds until the process ends, in a driver unloaded by then. Preloaded,
    the driver stays mapped until the check, so a suppression can name it; any other leak,
    the game's own above all, still fails the test (the process exits non-zero)."""
    if os.path.exists(GL_DRIVER):
        env["LD_PRELOAD"] = " ".join(filter(None, [env.get("LD_PRELOAD", ""), GL_DRIVER]))
        env["ASAN_OPTIONS"] = _add_option(env.get("ASAN_OPTIONS"), "verify_asan_link_order=0")
    env["LSAN_OPTIONS"] = _add_option(env.get("LSAN_OPTIONS"), "suppressions=" + LEAK_SUPPRESSIONS)


def _spawn(args, **kwargs):
    proc = subprocess.Popen(args, **kwargs)
    _live.append(proc)
    return proc


class Shot:
    """One screenshot of the game window, read in window units (y up)."""

    def __init__(self, pixels, taken_at):
        self.pixels = pixels            # rows top to bottom, as the screen shows them
        self.height, self.width = pixels.shape[:2]
        self.taken_at = taken_at        # time.monotonic() at the middle of the capture

    def at(self, x, y):
        """The (r, g, b) of the pixel at window unit (x, y)."""
        return tuple(int(c) for c in self.pixels[self.height - 1 - y, x])

    def region(self, x0, y0, x1, y1):
        """Pixels of x0 <= x < x1, y0 <= y < y1, rows ordered by y upwards."""
        x0, x1 = max(0, x0), min(self.width, x1)
        y0, y1 = max(0, y0), min(self.height, y1)
        top, bottom = self.height - y1, self.height - y0
        return self.pixels[top:bottom, x0:x1][::-1]

    def mask(self, x0, y0, x1, y1, colour):
        """Boolean mask of the region's pixels that are exactly the colour."""
        return np.all(self.region(x0, y0, x1, y1) == np.array(colour, dtype=np.uint8), axis=2)

    def count(self, x0, y0, x1, y1, colour):
        return int(self.mask(x0, y0, x1, y1, colour).sum())

    def points(self, x0, y0, x1, y1, colour):
        """(x, y) window units of the region's pixels of exactly the colour."""
        ys, xs = np.nonzero(self.mask(x0, y0, x1, y1, colour))
        return [(int(x) + max(0, x0), int(y) + max(0, y0)) for x, y in zip(xs, ys)]

    def extent(self, x0, y0, x1, y1, colour):
        """(min x, min y, max x, max y) of the colour inside the region, or None."""
        pts = self.points(x0, y0, x1, y1, colour)
        if not pts:
            return None
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        return min(xs), min(ys), max(xs), max(ys)

    def lit(self, x0, y0, x1, y1):
        """Number of pixels that are not black in the region."""
        return int(np.any(self.region(x0, y0, x1, y1) != 0, axis=2).sum())

    def save(self, path):
        Image.fromarray(self.pixels).save(path)


def groups(points, gap=2):
    """The points split into groups that are joined by steps of up to gap in x and in y
    (gap 2 bridges one missing point); each group a list of its members."""
    left = set(points)
    found = []
    while left:
        stack = [left.pop()]
        members = []
        while stack:
            x, y = stack.pop()
            members.append((x, y))
            for dx in range(-gap, gap + 1):
                for dy in range(-gap, gap + 1):
                    near = (x + dx, y + dy)
                    if near in left:
                        left.remove(near)
                        stack.append(near)
        found.append(members)
    return found


def _decode_xwd(data):
    """RGB pixels of an xwd dump of a 24-bit TrueColor screen, stored in 3 or 4 bytes a pixel."""
    header = struct.unpack(">25I", data[:100])
    header_size, depth, width, height = header[0], header[3], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    red_mask, green_mask, blue_mask, ncolours = header[14], header[15], header[16], header[19]
    size = bits_per_pixel // 8
    check(depth == 24 and size in (3, 4) and bytes_per_line >= size * width,
          "unexpected screen format: depth %d, %d bits per pixel" % (depth, bits_per_pixel))
    start = header_size + 12 * ncolours
    raw = np.frombuffer(data, dtype=np.uint8, count=bytes_per_line * height, offset=start)
    cells = raw.reshape(height, bytes_per_line)[:, :width * size].reshape(height, width, size).astype(np.uint32)
    if byte_order != 0:
        cells = cells[:, :, ::-1]  # most significant byte first
    words = np.zeros((height, width), dtype=np.uint32)
    for i in range(size):
        words |= cells[:, :, i] << (8 * i)
    rgb = np.empty((height, width, 3), dtype=np.uint8)
    for channel, mask in enumerate((red_mask, green_mask, blue_mask)):
        shift = (mask & -mask).bit_length() - 1
        rgb[:, :, channel] = (words >> shift) & 0xFF
    return rgb


class Game:
    """Xvfb plus one running game; a context manager that ends both."""

    def __init__(self, binary, time_limit=60, shots_dir=None, cwd=None, env=None, sanitized=None, args=(),
                 screen=SCREEN):
        self.binary = os.path.abspath(binary)
        self.screen = screen                             # Xvfb's screen, WxHxDEPTH
        # A sanitizer build, told or found from the binary (a launcher script cannot tell).
        self.sanitized = uses_asan(self.binary) if sanitized is None else sanitized
        self.cwd = cwd or os.path.dirname(self.binary)  # the build folder, where Sounds/ is
        self.extra_env = dict(env or {})                 # for the game process only
        self.args = list(args)                           # the game's command-line arguments
        # The game keeps its high score under XDG_DATA_HOME: unless the test names one, each
        # game gets a fresh scratch folder, never the player's own.
        self._data_home = None
        if "XDG_DATA_HOME" not in self.extra_env:
            self._data_home = tempfile.TemporaryDirectory(prefix="zv-data-home-")
            self.extra_env["XDG_DATA_HOME"] = self._data_home.name
        self.time_limit = time_limit
        self.shots_dir = shots_dir or os.environ.get("ZV_E2E_SHOTS")
        self.display = None
        self.xvfb = None
        self.proc = None
        self.window = None
        self.geometry = None
        self._env = None
        self._stderr = None
        self.started_at = None

    # --- lifecycle

    def __enter__(self):
        signal.signal(signal.SIGALRM, _on_alarm)
        signal.alarm(self.time_limit)
        try:
            self._start_xvfb()
            self._start_game()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc is not None and self.proc is not None and self.xvfb is not None:
            try:
                self.save_shot("failure")
            except Exception:
                pass
        self.close()
        signal.alarm(0)
        return False

    def close(self):
        if self.proc is not None:
            _end_process(self.proc)
        if self.xvfb is not None:
            _end_process(self.xvfb)
        if self._data_home is not None:
            self._data_home.cleanup()
            self._data_home = None

    def _start_xvfb(self):
        for number in range(FIRST_DISPLAY, LAST_DISPLAY):
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            display = ":%d" % number
            # -noreset: by default the server resets when its last client leaves, and a game
            # connecting during the reset that follows the readiness probe is refused.
            xvfb = _spawn(["Xvfb", display, "-screen", "0", self.screen, "-nolisten", "tcp", "-noreset"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            env = dict(os.environ, DISPLAY=display)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and xvfb.poll() is None:
                ready = subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL).returncode == 0
                if ready and self._owns_display(number, xvfb):
                    self.display, self.xvfb, self._env = display, xvfb, env
                    return
                time.sleep(0.1)
            _end_process(xvfb)  # lost a race for this display, or it never came up
        raise Failure("could not start Xvfb on any display :%d..:%d" % (FIRST_DISPLAY, LAST_DISPLAY - 1))

    @staticmethod
    def _owns_display(number, xvfb):
        """True when the server answering on the display is ours, not a neighbour's that won
        the race for the same number (tests may run side by side)."""
        try:
            with open("/tmp/.X%d-lock" % number) as lock:
                return xvfb.poll() is None and int(lock.read().strip()) == xvfb.pid
        except (OSError, ValueError):
            return False

    def _start_game(self):
        env = dict(self._env)
        env.update(self.extra_env)
        env.setdefault("ALSOFT_DRIVERS", "null")
        if self.sanitized:
            _check_leaks_but_the_drivers(env)
        # The game's own messages go to a file: a pipe nobody reads could fill and stall it.
        self._stderr = tempfile.TemporaryFile()
        self.started_at = time.monotonic()  # the game's clock starts a little after this
        self.proc = _spawn([self.binary] + self.args, cwd=self.cwd, env=env,
                           stdout=subprocess.DEVNULL, stderr=self._stderr)
        deadline = time.monotonic() + 20
        while True:
            self.assert_alive("before its window appeared")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % WINDOW_TITLE],
                                   env=self._env, capture_output=True, text=True, timeout=10).stdout.split()
            if found:
                self.window = found[0]
                break
            check(time.monotonic() < deadline, "the game window %r did not appear within 20 s" % WINDOW_TITLE)
            time.sleep(0.1)
        # With no window manager the toolkit leaves the window at (-1, -1), its top row and
        # left column off the screen: bring it to the corner so every pixel can be seen.
        # A test that places the window itself (-geometry, full screen) keeps its place.
        if not self.keeps_place():
            self._xdotool("windowmove", "--sync", self.window, "0", "0")
        self._xdotool("windowfocus", "--sync", self.window)
        self.geometry = self._window_geometry()
        check(self.keeps_place() or (self.geometry[0] >= 0 and self.geometry[1] >= 0),
              "the game window is not fully on the screen: %s" % (self.geometry,))
        self.wait_frames()

    def keeps_place(self):
        return any(a in ("-geometry", "-f", "--fullscreen") for a in self.args)

    def _xdotool(self, *args, timeout=10, what=None):
        try:
            done = subprocess.run(["xdotool"] + list(args), env=self._env, capture_output=True,
                                  text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("timed out waiting for %s (xdotool %s)" % (what or "xdotool", " ".join(args)))
        if done.returncode != 0:
            if self.proc is not None and self.proc.poll() is not None:
                raise Failure("the game ended (exit code %s) while waiting for %s:\n%s"
                              % (self.proc.returncode, what or "xdotool", self.stderr_text()))
            raise Failure("xdotool %s failed: %s" % (" ".join(args), done.stderr.strip()))
        return done.stdout

    def _window_geometry(self):
        out = self._xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def stderr_text(self):
        if self._stderr is None:
            return ""
        self._stderr.seek(0)
        return self._stderr.read().decode(errors="replace")[-4000:]

    # --- the window

    def window_title(self):
        return self._xdotool("getwindowname", self.window).strip()

    def window_size(self):
        self.geometry = self._window_geometry()
        return self.geometry[2], self.geometry[3]

    def hide(self):
        """Takes the window off the screen as minimising does (with no window manager under
        Xvfb, xdotool's windowminimize has nobody to ask: an unmap is what a minimise does)."""
        self._xdotool("windowunmap", "--sync", self.window)

    def show(self):
        self._xdotool("windowmap", "--sync", self.window)
        self._xdotool("windowfocus", "--sync", self.window)

    # --- input

    def key(self, *names):
        """Presses and releases each key in turn (xdotool key names: Return, space, q, Q ...)."""
        self._xdotool("key", "--delay", "30", *names)

    def key_down(self, name):
        self._xdotool("keydown", name)

    def key_up(self, name):
        self._xdotool("keyup", name)

    # --- the process

    def alive(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=10):
        """The game's exit code once it has ended; fails if it is still running after the timeout."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game was still running %s s after it was told to end" % timeout)

    def expect_clean_exit(self, after, timeout=10):
        """Fails unless the game ends with exit code 0 within the timeout, showing its messages."""
        code = self.wait_exit(timeout)
        check(code == 0, "%s ended the game with exit code %s, expected 0; its messages:\n%s"
              % (after, code, self.stderr_text()))

    def assert_alive(self, when):
        check(self.alive(), "the game ended (exit code %s) %s:\n%s"
              % (self.proc.returncode, when, self.stderr_text()))

    # --- seeing

    def shot(self):
        """A screenshot of the game window."""
        self.assert_alive("before a screenshot")
        before = time.monotonic()
        done = subprocess.run(["xwd", "-id", self.window, "-silent"], env=self._env, capture_output=True,
                              timeout=20)
        after = time.monotonic()
        check(done.returncode == 0, "screenshot failed: %s" % done.stderr.decode(errors="replace"))
        return Shot(_decode_xwd(done.stdout), (before + after) / 2)

    def save_shot(self, name):
        """Keeps a screenshot under ZV_E2E_SHOTS (when set), for a person to look at."""
        if not self.shots_dir:
            return None
        os.makedirs(self.shots_dir, exist_ok=True)
        shot = self.shot()
        path = os.path.join(self.shots_dir, "%s_%s.png" % (os.path.basename(sys.argv[0])[:-3], name))
        shot.save(path)
        return shot

    def wait_for(self, predicate, timeout, what, interval=0.2):
        """Screenshots until predicate(shot) is true; returns that shot, fails after the timeout."""
        deadline = time.monotonic() + timeout
        last = None
        while True:
            last = self.shot()
            if predicate(last):
                return last
            if time.monotonic() > deadline:
                if self.shots_dir:
                    last.save(os.path.join(self.shots_dir, "timeout.png"))
                raise Failure("timed out after %s s waiting for %s" % (timeout, what))
            time.sleep(interval)

    def wait_frames(self, seconds=0.5):
        """Lets the game draw for a moment (software GL under Xvfb is not instant)."""
        time.sleep(seconds)


def run(test):
    """Runs test(binary) as the script's main: exit 0 on pass, 1 with the reason on failure."""
    if len(sys.argv) != 2:
        print("usage: %s path/to/zolga-virade" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    try:
        test(sys.argv[1])
    except (Failure, Timeout) as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        sys.exit(1)
    except Skip as reason:
        print("SKIPPED: %s" % reason)
        sys.exit(SKIPPED)
    finally:
        _end_all()
    print("PASS")
    sys.exit(0)
