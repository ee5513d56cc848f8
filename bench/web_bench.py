"""Figures of the browser page, from one run of headless Chromium (software WebGL) on the
page that `make web` built:

  - the bytes of a first load (every file of the folder, and what the browser fetched);
  - the game script's evaluation: from its first statement (its first read of `Module`,
    which page.js has set) to its load event, which follows its last;
  - navigation to the invitation, the first key to the first title frame and to the
    opening sound;
  - frames per second on the playing screen against requestAnimationFrame on an empty
    page in the same browser;
  - time per playing frame in the page (the whole frame callback: game, GL emulation,
    WebGL calls), and the game's own work per frame as WebAssembly (under Node, the
    browser's engine) against the same code native, both from bench/wasm/frame_loop.cpp,
    beside the desktop's BM_RunFrameFullFormation (make bench).

Usage: /usr/bin/python3 bench/web_bench.py path/to/dist/web   (or make web-bench)
"""

import glob
import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import webpage  # noqa: E402
from webpage import Keys  # noqa: E402

# Timestamps of the first key, of every animation frame callback (start and length) and of
# the first WebGL draw after the key; installed before the page's own scripts.
PROBE = """
window.__zvBench = { key: null, firstDraw: null, frames: [], scriptStart: null, scriptEnd: null };
// The game script's first statement reads Module, which page.js set last: that first read,
// after which Module is a plain property again, starts its evaluation; its load event ends it.
(function () {
  var value;
  Object.defineProperty(window, "Module", { configurable: true, set: function (v) { value = v; }, get: function () {
    if (value !== undefined) {
      __zvBench.scriptStart = performance.now();
      Object.defineProperty(window, "Module", { configurable: true, writable: true, value: value });
    }
    return value;
  } });
})();
document.addEventListener("load", function (event) {
  if (/zolga-virade\.js$/.test(event.target.src || "")) __zvBench.scriptEnd = performance.now();
}, true);
window.addEventListener("keydown", function () {
  if (__zvBench.key === null) __zvBench.key = performance.now();
}, true);
(function () {
  var raf = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    return raf.call(window, function (t) {
      var start = performance.now();
      callback(t);
      __zvBench.frames.push([start, performance.now() - start]);
    });
  };
  ["drawArrays", "drawElements"].forEach(function (name) {
    var draw = WebGLRenderingContext.prototype[name];
    WebGLRenderingContext.prototype[name] = function () {
      if (__zvBench.key !== null && __zvBench.firstDraw === null) __zvBench.firstDraw = performance.now();
      return draw.apply(this, arguments);
    };
  });
})();
"""

EMPTY_PAGE_RAF = """
var done = arguments[arguments.length - 1];
var count = 0, start = performance.now();
function tick() {
  ++count;
  if (performance.now() - start < 5000) requestAnimationFrame(tick);
  else done(count * 1000 / (performance.now() - start));
}
requestAnimationFrame(tick);
"""

SECONDS = 5.0
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else float("nan")


def frame_cost():
    """The game's own work per playing frame, as WebAssembly under Node and native, from the
    same source (bench/wasm/frame_loop.cpp against the fake GL), compiled -O2 both ways."""
    # The play itself: the logic and its drawing, from the build's one list of sources (a
    # silent game: no sound device).
    listed = subprocess.run(["cmake", "-DZV_PRINT=logic;draw", "-P", os.path.join(ROOT, "cmake", "Sources.cmake")],
                            check=True, capture_output=True, text=True).stderr
    sources = [line for line in listed.splitlines() if line.endswith(".cpp")]
    sources += [os.path.join(ROOT, "tests", "fake", "FakeGL.cpp"), os.path.join(ROOT, "bench", "wasm", "frame_loop.cpp")]
    flags = ["-std=c++17", "-O2", "-ffp-contract=off", "-I" + os.path.join(ROOT, "src"),
             "-I" + os.path.join(ROOT, "tests", "fake"), "-I" + os.path.join(ROOT, "bench")]
    with tempfile.TemporaryDirectory(prefix="zv-frame-") as tmp:
        # The recording fake includes freeglut's header for the few calls beyond plain GLUT;
        # emscripten ships only the standard part of it, so those extensions are declared here
        # (the query's number as freeglut's own header gives it).
        os.makedirs(os.path.join(tmp, "include", "GL"))
        with open(os.path.join(tmp, "include", "GL", "freeglut.h"), "w") as header:
            header.write('#include <GL/freeglut_std.h>\n#define GLUT_FULL_SCREEN 0x01FF\n'
                         'extern "C" void glutLeaveFullScreen(void);\n')
        wasm = os.path.join(tmp, "frame_loop.js")
        subprocess.run(["em++", "-I" + os.path.join(tmp, "include")] + flags + sources +
                       ["-sENVIRONMENT=node", "-sWASM_ASYNC_COMPILATION=0", "-sALLOW_MEMORY_GROWTH=1", "-o", wasm],
                       check=True, env=dict(os.environ, NODE_PATH="/usr/share/nodejs"))
        native = os.path.join(tmp, "frame_loop")
        subprocess.run(["g++"] + flags + sources + ["-o", native], check=True)
        run = lambda args: subprocess.run(args, check=True, capture_output=True, text=True).stdout.strip()
        print("one playing frame's own work (fake GL), WebAssembly under Node: %s" % run(["node", wasm]))
        print("one playing frame's own work (fake GL), native: %s" % run([native]))


def main(folder):
    files = {name: os.path.getsize(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}
    print("dist/web: %d bytes in %d files (%s)" % (sum(files.values()), len(files),
                                                  ", ".join("%s %d" % kv for kv in files.items())))
    # A first load, as a new visitor's: a fresh browser profile, with nothing cached and no
    # service worker yet.
    with webpage.Page(folder, time_limit=120, probes=[PROBE]) as page:
        page.wait_for(lambda: page.state() == "ready", 30, "the invitation", interval=0.005)
        nav = page.js("var n = performance.getEntriesByType('navigation')[0];"
                      "var r = performance.getEntriesByType('resource');"
                      "return [n.transferSize + r.reduce((s, e) => s + e.transferSize, 0),"
                      " n.encodedBodySize + r.reduce((s, e) => s + e.decodedBodySize, 0), performance.now()];")
        print("first load: %d bytes transferred, %d bytes of files" % (nav[0], nav[1]))
        print("navigation to the invitation (sounds made, ready for a key): %.0f ms (polled)" % nav[2])
        print("the game script's evaluation: %.1f ms" % page.js("return __zvBench.scriptEnd - __zvBench.scriptStart;"))

        page.key("x")
        page.wait_for(lambda: page.sounds_of(4.30), 5, "the opening sound")
        time.sleep(0.3)
        b = page.js("return __zvBench;")
        opening = page.sounds_of(4.30)[0][0]
        print("first key to the first title frame drawn: %.1f ms" % (b["firstDraw"] - b["key"]))
        print("first key to the opening sound started: %.1f ms" % (opening - b["key"]))
        print("navigation to the first title frame, with the key pressed at the invitation: %.0f ms"
              % b["firstDraw"])

        page.key(Keys.ENTER)
        time.sleep(1.0)
        first = len(page.js("return __zvBench.frames;"))
        time.sleep(SECONDS)
        frames = page.js("return __zvBench.frames;")[first:]
        span = (frames[-1][0] - frames[0][0]) / 1000.0
        fps = (len(frames) - 1) / span
        print("playing screen: %.1f frames a second over %.1f s" % (fps, span))
        print("one playing frame, whole callback (game, drawing, WebGL): median %.3f ms, mean %.3f ms"
              % (median([f[1] for f in frames]), sum(f[1] for f in frames) / len(frames)))
        page.check_console_clean()

        page.driver.get("data:text/html,<title>empty</title>")
        empty = page.driver.execute_async_script(EMPTY_PAGE_RAF)
        print("empty page, same browser: requestAnimationFrame at %.1f a second" % empty)
    print("load average while measuring: %.1f %.1f %.1f" % os.getloadavg())
    frame_cost()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1])
