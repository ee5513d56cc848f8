// The page around the game: it has the sounds made by a worker while the program loads,
// starts the program on the player's first key, click or tap (the gesture that lets the
// browser start sound), fits the game to the window, turns touches into the game's keys,
// shows the ending line with "Play again" and any error as a sentence, and keeps the page
// for offline play through its service worker (sw.js). The game itself runs unchanged in
// zolga-virade.js / .wasm and calls back through Module.
"use strict";

var Page = (function () {
  var stage = document.getElementById("stage");
  var canvas = document.getElementById("canvas");
  var turn = document.getElementById("turn");
  var panel = document.getElementById("panel");
  var message = document.getElementById("message");
  var play = document.getElementById("play");
  var again = document.getElementById("again");
  var guide = document.getElementById("guide");

  // loading -> ready -> playing -> ended -> playing ...; or failed, for good.
  var state = "loading";

  // A phone or tablet (its main pointer is a finger): the page speaks of taps first.
  var touchFirst = window.matchMedia("(pointer: coarse)").matches;


  var NO_WEBGL = "This browser cannot draw the game: WebGL is not available or is switched off.";
  var CONTEXT_LOST = "The browser took the game's drawing surface (WebGL) away. Reload the page to play again.";
  var LOAD_FAILED = "The game could not be loaded (zolga-virade.wasm, zolga-virade.js, sounds.js or " +
                    "soundgen.wasm failed). Reload the page; on your own host, check that every file of " +
                    "the folder was copied.";
  var INVITATION = touchFirst ? "Tap to play" : "Press any key or click to play";

  // The panel over the page: a sentence, the key guide, and the one button that goes on.
  function show(text, withGuide, button) {
    message.textContent = text;
    guide.classList.toggle("off", !withGuide);
    play.classList.toggle("off", button !== play);
    again.classList.toggle("off", button !== again);
    panel.classList.remove("off");
    canvas.classList.add("off");
    turn.classList.add("off");
    if (button) button.focus();
  }

  function hidePanel() {
    panel.classList.add("off");
    canvas.classList.remove("off");
    fit();
  }

  function fail(text) {
    if (state === "failed") return;
    if (state === "playing" || state === "ended") Module._zv_stop();  // no music over the sentence
    state = "failed";
    show(text, false, null);
    message.classList.add("error");
  }

  // The game's area: the largest 4:3 area of the window, centred; the game keeps seeing
  // 800 x 600. A phone held upright gets the full width and, below it, a line suggesting
  // to turn it.
  function fit() {
    var width = Math.floor(Math.min(window.innerWidth, window.innerHeight * 4 / 3));
    var height = Math.floor(width * 3 / 4);
    var top = Math.floor((window.innerHeight - height) / 2);
    stage.style.width = width + "px";
    stage.style.height = height + "px";
    stage.style.left = Math.floor((window.innerWidth - width) / 2) + "px";
    stage.style.top = top + "px";
    turn.style.top = (top + height) + "px";
    var upright = touchFirst && window.innerHeight > window.innerWidth;
    turn.classList.toggle("off", !(upright && state === "playing"));
  }

  // The game's drawing surface, made before the first key and with the attributes the
  // toolkit asks for (its window is RGB, double-buffered, with depth), so that the toolkit
  // finds it made; false when the browser cannot draw WebGL.
  function makeSurface() {
    try {
      return !!(window.WebGLRenderingContext &&
                canvas.getContext("webgl", { antialias: false, alpha: false, depth: true, stencil: false }));
    } catch (e) {
      return false;
    }
  }

  // A task of its own, next: a message to the page itself comes without the few
  // milliseconds a timer waits once timers nest.
  var nextTask = (function () {
    var channel = new MessageChannel(), queue = [];
    channel.port1.onmessage = function () { queue.shift()(); };
    return function (work) {
      queue.push(work);
      channel.port2.postMessage(0);
    };
  })();

  // each(item) for every item, in tasks of about SLICE_MS each so that none holds the page
  // long, then then(); stops when the page has failed.
  var SLICE_MS = 8;
  function inSlices(items, each, then) {
    items = items.slice();
    (function slice() {
      if (state === "failed") return;
      var start = performance.now();
      while (items.length && performance.now() - start < SLICE_MS) each(items.shift());
      if (items.length) nextTask(slice);
      else then();
    })();
  }

  // The game's sound output is made in the player's first gesture, which lets it play, and
  // handed to the game's audio library when the program asks for one a moment later: each
  // is slow to make, and apart they do not hold the page in one long task.
  var BrowserAudio = window.AudioContext || window.webkitAudioContext;
  var madeAudio = null;
  if (BrowserAudio) {
    window.AudioContext = function (options) {
      var audio = madeAudio || new BrowserAudio(options);
      madeAudio = null;
      return audio;
    };
  }

  function start() {
    state = "playing";
    hidePanel();
    if (BrowserAudio) madeAudio = new BrowserAudio();
    setTimeout(function () {
      if (state !== "playing") return;
      Module.callMain([]);
      fit();  // the toolkit's start-up has set the canvas's own size: the area rules again
    }, 0);
  }

  function playAgain() {
    state = "playing";
    hidePanel();
    Module._zv_play_again();
  }

  function gameEnded() {
    state = "ended";
    releaseTouches();
    show("The game has ended.", true, again);
  }

  // --- The sounds: made by the worker while the program loads, then written where the
  // game reads them. The page is ready for the first key once both are done.
  var sounds = [], soundsMade = false, runtimeUp = false;
  var surfaceWarm = false, makeSurfaceNow = null;  // the worker made the first WebGL surface
  var maker = new Worker("sounds.js");
  maker.onmessage = function (event) {
    var made = event.data;
    if (made.error) return fail(LOAD_FAILED);
    if (made.surface) {
      surfaceWarm = true;
      if (makeSurfaceNow) makeSurfaceNow();
      return;
    }
    if (made.done) {
      soundsMade = true;
      maker.terminate();
      return ready();
    }
    sounds.push(made);
  };
  maker.onerror = function (event) {
    event.preventDefault();
    fail(LOAD_FAILED);
  };

  var writing = false;
  function ready() {
    if (state !== "loading" || !soundsMade || !runtimeUp || writing) return;
    writing = true;
    FS.mkdir("Sounds");
    inSlices(sounds, function (sound) { FS.writeFile("Sounds/" + sound.name, sound.bytes); }, function () {
      sounds = [];
      state = "ready";
      show(INVITATION, true, play);
      takeOver();
    });
  }

  // --- Offline: the service worker keeps this build's files. A newer build it has fetched
  // waits until this page is at its invitation, then takes over, and the page reloads from
  // it whole; a page in play keeps the build it started with.
  var keptBefore = "serviceWorker" in navigator && !!navigator.serviceWorker.controller;
  var registration = null;

  function takeOver() {
    if (state === "ready" && registration && registration.waiting && keptBefore)
      registration.waiting.postMessage("take over");
  }

  if ("serviceWorker" in navigator) {
    navigator.serviceWorker.register("sw.js").then(function (made) {
      registration = made;
      takeOver();
      made.addEventListener("updatefound", function () {
        var incoming = made.installing;
        incoming.addEventListener("statechange", function () {
          if (incoming.state === "installed") takeOver();
        });
      });
    }, function () {});  // without it the page still plays, online
    navigator.serviceWorker.addEventListener("controllerchange", function () {
      if (keptBefore && state === "ready") window.location.reload();
    });
  }

  // --- Keys: the game's own listener (the toolkit's, on the window) gets them only in play.
  var SCROLL_KEYS = { " ": 1, ArrowLeft: 1, ArrowRight: 1, ArrowUp: 1, ArrowDown: 1 };

  function onKey(event) {
    if (state === "playing") return;
    if (SCROLL_KEYS[event.key]) event.preventDefault();
    event.stopImmediatePropagation();
    if (event.type !== "keydown" || event.repeat || event.ctrlKey || event.metaKey || event.altKey) return;
    if (state === "ready") start();
    else if (state === "ended" && event.key === "Enter") playAgain();
  }

  function onClick() {
    if (state === "ready") start();
    else if (state === "ended") playAgain();
  }

  // --- Touch, on the canvas: each finger keeps the third it came down in, and the game's
  // own table (beside the pad's) says what a finger types on the screen shown.
  var ZONE_LEFT = 0, ZONE_MIDDLE = 1, ZONE_RIGHT = 2, SECOND_FINGER = 3;
  var held = {};  // touch identifier -> the zone it came down in

  function zone(touch) {
    var box = canvas.getBoundingClientRect();
    var x = (touch.clientX - box.left) / box.width;
    return x < 1 / 3 ? ZONE_LEFT : x >= 2 / 3 ? ZONE_RIGHT : ZONE_MIDDLE;
  }

  function holding(where) {
    for (var id in held) if (held[id] === where) return true;
    return false;
  }

  function release(id) {
    if (!(id in held)) return;
    var where = held[id];
    delete held[id];
    if (!holding(where)) Module._zv_touch(where, 1);
  }

  function releaseTouches() {
    for (var id in held) release(id);
  }

  function onTouchStart(event) {
    event.preventDefault();
    if (state !== "playing") return;
    if (event.touches.length === 2) {
      Module._zv_touch(SECOND_FINGER, 0);
      return;
    }
    for (var i = 0; i < event.changedTouches.length; ++i) {
      var touch = event.changedTouches[i];
      var where = zone(touch);
      // A third already held by another finger is held on; the middle fires at every tap.
      if (where === ZONE_MIDDLE || !holding(where)) Module._zv_touch(where, 0);
      held[touch.identifier] = where;
    }
  }

  function onTouchEnd(event) {
    event.preventDefault();
    for (var i = 0; i < event.changedTouches.length; ++i) release(event.changedTouches[i].identifier);
  }

  // --- Gamepad: the first connected pad, read once a frame in play and handed to the game,
  // which turns what changed into its keys (the same table as the desktop's joystick).
  var padHeld = false;  // the last reading handed over had something pressed or tilted

  function pollPad() {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var pad = null;
    for (var i = 0; i < pads.length && !pad; ++i) if (pads[i] && pads[i].connected) pad = pads[i];
    var buttons = 0, x = 0, y = 0;
    if (pad) {
      for (var b = 0; b < pad.buttons.length && b < 32; ++b) if (pad.buttons[b].pressed) buttons |= 1 << b;
      x = pad.axes.length > 0 ? pad.axes[0] : 0;
      y = pad.axes.length > 1 ? pad.axes[1] : 0;
    }
    if (!pad && !padHeld) return;  // nothing plugged in: nothing to say
    padHeld = buttons !== 0 || x !== 0 || y !== 0;
    Module._zv_pad(buttons >>> 0, x, y);
  }

  // The tab going to the background hides the game's window: in play, that pauses it.
  function onVisibility() {
    if (state === "playing" && document.visibilityState === "hidden") Module._zv_window_hidden();
  }

  // --- Wiring.
  window.addEventListener("keydown", onKey, true);
  window.addEventListener("keyup", onKey, true);
  if (touchFirst) guide.tBodies[0].insertBefore(document.getElementById("touch-guide"), guide.rows[0]);
  window.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);
  document.addEventListener("fullscreenchange", fit);
  document.addEventListener("visibilitychange", onVisibility);
  panel.addEventListener("click", onClick);
  canvas.addEventListener("touchstart", onTouchStart, { passive: false });
  canvas.addEventListener("touchend", onTouchEnd, { passive: false });
  canvas.addEventListener("touchcancel", onTouchEnd, { passive: false });
  canvas.addEventListener("webglcontextlost", function (event) {
    event.preventDefault();
    fail(CONTEXT_LOST);
  }, false);
  fit();

  window.Module = {
    canvas: canvas,
    noInitialRun: true,
    // Frames run only in play: nothing is drawn behind the ending line.
    preMainLoop: function () {
      if (state !== "playing") return false;
      pollPad();
      return true;
    },
    onRuntimeInitialized: function () {
      if (state === "failed") return;
      // The surface, in a task of its own once the worker has made the browser's first.
      makeSurfaceNow = function () {
        setTimeout(function () {
          if (state === "failed") return;
          if (!makeSurface()) return fail(NO_WEBGL);
          runtimeUp = true;
          ready();
        }, 0);
      };
      if (surfaceWarm) makeSurfaceNow();
    },
    onGameEnded: gameEnded,
    onAbort: function () { fail(LOAD_FAILED); },
  };

  return { fail: fail, LOAD_FAILED: LOAD_FAILED, state: function () { return state; } };
})();
