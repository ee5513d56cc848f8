// The page around the game, put together from the modules of page/ (the build joins them
// into one script): it has the sounds made by a worker while the program loads, starts the
// program on the player's first key, click or tap, fits the game to the window, turns
// touches and the pad into the game's inputs, shows the ending line with "Play again" and
// any error as a sentence, offers the last game's replay and plays one picked or dropped,
// keeps the page for offline play through its service worker (sw.js), and, served by the
// score server, shows its world table and submits the player's games to it. The game
// itself runs unchanged in zolga-virade.js / .wasm and calls back through Module.
import { state, enter, fail, LOAD_FAILED, CONTEXT_LOST, byId } from "./page/panel.js";
import { followWindow } from "./page/layout.js";
import { listenToPlayer, pollPad } from "./page/input.js";
import { startAudioService, makeSounds } from "./page/sound.js";
import { replayKept, watchReplay, listenForReplays } from "./page/replays.js";
import { listenForTable } from "./page/table.js";
import { soundsReady, runtimeReady, screenChanged, gameEnded } from "./page/start.js";

listenToPlayer();
followWindow();
listenForReplays();
listenForTable();
byId("canvas").addEventListener("webglcontextlost", function (event) {
  event.preventDefault();
  fail(CONTEXT_LOST);
}, false);

// then(), once the page's first look is on the screen (the browser reports its first
// contentful paint when the frame has been shown); at once in a tab in the background,
// which paints nothing until shown, and after a frame in a browser that reports no
// paints. A timer stands in for a report that never comes.
function afterFirstPaint(then) {
  var once = function () {
    if (then) setTimeout(then, 0);
    then = null;
  };
  if (document.visibilityState === "hidden") return once();
  setTimeout(once, 3000);
  if (window.PerformanceObserver && (PerformanceObserver.supportedEntryTypes || []).indexOf("paint") >= 0) {
    new PerformanceObserver(function (list, observer) {
      if (list.getEntriesByName("first-contentful-paint").length) {
        observer.disconnect();
        once();
      }
    }).observe({ type: "paint", buffered: true });
  } else {
    requestAnimationFrame(once);
  }
}

// The game's own script and the sound maker, once the page with its key guide is on the
// screen: on a slow network the script's 68 KB, and on a slow machine the making of the
// sounds, no longer hold back the page's first look.
afterFirstPaint(function () {
  startAudioService();
  makeSounds(soundsReady);
  var script = document.createElement("script");
  script.src = "zolga-virade.js";
  script.onerror = function () { fail(LOAD_FAILED); };
  document.body.appendChild(script);
});

window.Module = {
  canvas: byId("canvas"),
  noInitialRun: true,
  // Frames run only in play: nothing is drawn behind the ending line.
  preMainLoop: function () {
    if (state === "watching") return true;
    if (state !== "playing") return false;
    pollPad();
    return true;
  },
  onRuntimeInitialized: function () {
    if (state !== "failed") runtimeReady();
  },
  onScreen: screenChanged,
  onGameEnded: gameEnded,
  onReplayKept: replayKept,
  onWatchEnded: function () { enter("playing"); },
  onAbort: function () { fail(LOAD_FAILED); },
};

// What the browser tests ask of the page.
window.Page = { fail: fail, watchReplay: watchReplay, LOAD_FAILED: LOAD_FAILED, state: function () { return state; } };
