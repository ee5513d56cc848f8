"""How long the page's main thread is held from navigation to the first title frame (the
player pressing a key as soon as the invitation shows): every task of 50 ms or more, as
the browser's own PerformanceObserver for long tasks sees it (the goal is none). The
sounds are made by a worker meanwhile, and the opening sound still starts with the first
key. A benchmark, not a test: on a loaded machine software WebGL stretches the tasks.

    /usr/bin/python3 bench/web_long_tasks.py dist/web build"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import webpage  # noqa: E402
from webpage import check  # noqa: E402

# Long tasks as the browser reports them, and the time of the first WebGL draw after the
# first key (the first title frame), from the first moment of the page.
PROBE = """
window.__zvLong = [];
window.__zvKey = null;
window.__zvFirstDraw = null;
new PerformanceObserver(function (list) {
  list.getEntries().forEach(function (e) { __zvLong.push([e.startTime, e.duration]); });
}).observe({ type: "longtask" });
window.addEventListener("keydown", function () { if (__zvKey === null) __zvKey = performance.now(); }, true);
["drawArrays", "drawElements"].forEach(function (name) {
  var draw = WebGLRenderingContext.prototype[name];
  WebGLRenderingContext.prototype[name] = function () {
    if (__zvKey !== null && __zvFirstDraw === null) __zvFirstDraw = performance.now();
    return draw.apply(this, arguments);
  };
});
"""

OPENING = 4.30  # seconds of the opening sound's buffer


def bench(folder, build):
    with webpage.Page(folder, probes=[PROBE]) as page:
        page.wait_for_state("ready")
        page.key("x")
        page.wait_for(lambda: page.js("return __zvFirstDraw;"), 5, "the first title frame")
        page.wait_for(lambda: page.sounds_of(OPENING), 5, "the opening sound after the first key")
        first_draw = page.js("return __zvFirstDraw;")
        # A task that began before the first frame and is still running is reported when it ends.
        page.js("return new Promise(function (done) { setTimeout(done, 200); });")
        long_tasks = [t for t in page.js("return __zvLong;") if t[0] < first_draw]
        print("navigation to the first title frame: %.0f ms; long tasks before it: %s" % (first_draw, long_tasks))
        print("tasks of 50 ms or more before it: %d, the longest %.0f ms (goal: none)"
              % (len(long_tasks), max([b for _, b in long_tasks], default=0)))
        page.check_console_clean()


if __name__ == "__main__":
    webpage.run(bench)
