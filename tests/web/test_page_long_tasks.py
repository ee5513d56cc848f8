"""The page's start-up never bundles its slow steps into one task, from navigation to the
first title frame (the player pressing a key as soon as the invitation shows): making the
WebGL surface, making the sound output, starting the program, loading each sound into Web
Audio, and the first frame each run in a task of their own, and the key's own task makes
only the sound output. Nothing of the game is fetched before the page's first paint. A
probe run before the page's scripts tells tasks apart and records which steps ran in each,
beside the long tasks the browser's PerformanceObserver reports.

How long each task takes is the machine's business as much as the page's (software WebGL
on a loaded machine stretches every one of them), so this test judges what the page
controls, which steps share a task, and only prints the long tasks it saw, each with the
page's steps inside it; bench/web_long_tasks.py measures their length."""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webpage  # noqa: E402
from webpage import check  # noqa: E402

# A task starts when code runs with no task open, and ends at its first microtask
# checkpoint: the steps of one synchronous run (the program's start with the sounds it
# loads) always share a task; the first key's lasts past its listeners. Each step is recorded as [name, task, start, end].
PROBE = """
window.__zvSteps = [];
window.__zvLong = [];
window.__zvLongObserved = PerformanceObserver.supportedEntryTypes.indexOf("longtask") >= 0;
new PerformanceObserver(function (list) {
  list.getEntries().forEach(function (e) { __zvLong.push([e.startTime, e.duration]); });
}).observe({ type: "longtask", buffered: true });
(function () {
  var task = 0, open = false, keyTask = 0;
  function here() {
    if (keyTask) return keyTask;
    if (!open) {
      open = true;
      ++task;
      queueMicrotask(function () { open = false; });
    }
    return task;
  }
  function timed(name, run) {
    var at = here(), start = performance.now();
    try { return run(); } finally { __zvSteps.push([name, at, start, performance.now()]); }
  }
  function wrap(owner, method, name, when) {
    var original = owner[method];
    owner[method] = function () {
      var self = this, args = arguments;
      if (when && !when.call(self, args)) return original.apply(self, args);
      return timed(name, function () { return original.apply(self, args); });
    };
  }
  var surfaces = new WeakSet();
  wrap(HTMLCanvasElement.prototype, "getContext", "surface", function (args) {
    if (!/webgl/.test(args[0]) || surfaces.has(this)) return false;
    surfaces.add(this);
    return true;
  });
  var Audio = window.AudioContext;
  window.AudioContext = function (options) {
    return timed("audio output", function () { return new Audio(options); });
  };
  window.AudioContext.prototype = Audio.prototype;
  wrap(BaseAudioContext.prototype, "createBuffer", "sound");
  var keyed = false, drawn = false;
  // The page's own listener runs after this one, past a microtask checkpoint: the key's
  // task lasts until a timer set now fires (before any the page sets in it).
  window.addEventListener("keydown", function () {
    if (keyed) return;
    keyed = true;
    timed("key", function () {});
    keyTask = task;
    setTimeout(function () { keyTask = 0; }, 0);
  }, true);
  ["drawArrays", "drawElements"].forEach(function (method) {
    var draw = WebGLRenderingContext.prototype[method];
    WebGLRenderingContext.prototype[method] = function () {
      if (keyed && !drawn) {
        drawn = true;
        timed("first frame", function () {});
      }
      return draw.apply(this, arguments);
    };
  });
  // The program's start, once the page's Module has been given its callMain.
  var module;
  Object.defineProperty(window, "Module", { configurable: true, get: function () { return module; },
    set: function (made) {
      module = made;
      var callMain;
      Object.defineProperty(made, "callMain", { configurable: true, get: function () { return callMain; },
        set: function (run) {
          callMain = function () {
            var args = arguments;
            return timed("program start", function () { return run.apply(null, args); });
          };
        } });
    } });
})();
"""

OPENING = 4.30  # seconds of the opening sound's buffer
SOUNDS = 12

# The steps that may not share a task with one another.
ALONE = ["surface", "audio output", "program start", "first frame"]


def test(folder, build):
    with webpage.Page(folder, probes=[PROBE]) as page:
        check(page.js("return __zvLongObserved;"), "this browser reports no long tasks")
        page.wait_for_state("ready")
        page.key("x")
        page.wait_for(lambda: page.sounds_of(OPENING), 5, "the opening sound after the first key")
        page.wait_for(lambda: len([s for s in page.js("return __zvSteps;") if s[0] == "sound"]) == SOUNDS, 10,
                      "the twelve sounds in Web Audio")
        # A long task still running at the first frame is reported when it ends.
        page.js("return new Promise(function (done) { setTimeout(done, 200); });")
        steps = page.js("return __zvSteps;")
        long_tasks = page.js("return __zvLong;")
        painted = page.js("var p = performance.getEntriesByName('first-contentful-paint'); "
                          "return p.length ? p[0].startTime : null;")
        fetched = page.js("return performance.getEntriesByType('resource').map(function (r) {"
                          " return [r.name.split('/').pop(), r.startTime]; });")
        page.check_console_clean()

    def named(name):
        return [s for s in steps if s[0] == name]

    for name in ALONE + ["key"]:
        check(len(named(name)) == 1, "the page's %s ran %d times, not once: %s" % (name, len(named(name)), steps))
    first_frame = named("first frame")[0][2]
    by_task = {}
    for name, task, start, end in steps:
        by_task.setdefault(task, []).append(name)

    for start, duration in long_tasks:
        if start < first_frame:
            inside = [s[0] for s in steps if s[2] >= start and s[3] <= start + duration]
            print("long task at %.0f ms: %.0f ms, the page's steps in it: %s" % (start, duration, inside or "none"))

    key_task = named("key")[0][1]
    check(sorted(by_task[key_task]) == ["audio output", "key"],
          "the first key's task does more than make the sound output: %s" % by_task[key_task])
    for task, names in sorted(by_task.items()):
        alone = [n for n in names if n in ALONE]
        check(len(alone) <= 1, "one task makes %s: each should have a task of its own" % " and ".join(alone))
        check(names.count("sound") <= 1, "one task loads %d sounds into Web Audio (%s): one a task"
              % (names.count("sound"), names))
    # The game's script and the sound worker wait for the page's first look to be shown.
    check(painted is not None, "the browser reported no first contentful paint")
    for name in ("zolga-virade.js", "sounds.js"):
        started = [at for file, at in fetched if file == name]
        check(started, "%s was never fetched: %s" % (name, fetched))
        check(started[0] >= painted, "%s was fetched at %.0f ms, before the page's first paint at %.0f ms"
              % (name, started[0], painted))
    sound_tasks = [s[1] for s in named("sound")]
    check(named("program start")[0][1] in sound_tasks,
          "the opening sound is not loaded when the program starts, so the first frame cannot play it")


if __name__ == "__main__":
    webpage.run(test)
