// The page around the game: it starts the program on the player's first key or click
// (the gesture that lets the browser start sound), scales the canvas, turns touches into
// the game's keys, and shows the ending line with "Play again" and any error as a sentence.
// The game itself runs unchanged in zolga-virade.js / .wasm and calls back through Module.
"use strict";

var Page = (function () {
  var canvas = document.getElementById("canvas");
  var panel = document.getElementById("panel");
  var message = document.getElementById("message");
  var again = document.getElementById("again");
  var guide = document.getElementById("guide");

  // loading -> ready -> playing -> ended -> playing ...; or failed, for good.
  var state = "loading";

  var KEY_ENTER = 13, GLUT_KEY_LEFT = 100, GLUT_KEY_RIGHT = 102;
  var SCREEN_TITLE = 0, SCREEN_PLAYING = 1, SCREEN_REPORT = 2, SCREEN_GAME_OVER = 3;

  var NO_WEBGL = "This browser cannot draw the game: WebGL is not available or is switched off.";
  var CONTEXT_LOST = "The browser took the game's drawing surface (WebGL) away. Reload the page to play again.";
  var LOAD_FAILED = "The game could not be loaded (zolga-virade.wasm or zolga-virade.js failed). " +
                    "Reload the page; on your own host, check that every file of the folder was copied.";

  function show(text, withGuide, withAgain) {
    message.textContent = text;
    guide.classList.toggle("off", !withGuide);
    again.classList.toggle("off", !withAgain);
    panel.classList.remove("off");
    canvas.classList.add("off");
  }

  function fail(text) {
    if (state === "failed") return;
    if (state === "playing" || state === "ended") Module._zv_stop();  // no music over the sentence
    state = "failed";
    show(text, false, false);
    message.classList.add("error");
  }

  // The largest 4:3 area of the window, centred; the game keeps seeing 800 x 600.
  function fit() {
    var width = Math.floor(Math.min(window.innerWidth, window.innerHeight * 4 / 3));
    var height = Math.floor(width * 3 / 4);
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    canvas.style.left = Math.floor((window.innerWidth - width) / 2) + "px";
    canvas.style.top = Math.floor((window.innerHeight - height) / 2) + "px";
  }

  function webglAvailable() {
    try {
      var probe = document.createElement("canvas");
      return !!(window.WebGLRenderingContext && (probe.getContext("webgl") || probe.getContext("experimental-webgl")));
    } catch (e) {
      return false;
    }
  }

  function start() {
    state = "playing";
    panel.classList.add("off");
    canvas.classList.remove("off");
    Module.callMain([]);
  }

  function playAgain() {
    state = "playing";
    panel.classList.add("off");
    canvas.classList.remove("off");
    Module._zv_play_again();
  }

  function gameEnded() {
    state = "ended";
    releaseTouches();
    show("The game has ended.", true, true);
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

  // --- Touch, on the canvas during play: each finger keeps the third it came down in.
  var held = {};  // touch identifier -> GLUT special key it holds down

  function zone(touch) {
    var box = canvas.getBoundingClientRect();
    var x = (touch.clientX - box.left) / box.width;
    return x < 1 / 3 ? GLUT_KEY_LEFT : x >= 2 / 3 ? GLUT_KEY_RIGHT : 0;
  }

  function holding(key) {
    for (var id in held) if (held[id] === key) return true;
    return false;
  }

  function release(id) {
    var key = held[id];
    delete held[id];
    if (key && !holding(key)) Module._zv_special(key, 1);
  }

  function releaseTouches() {
    for (var id in held) release(id);
  }

  function onTouchStart(event) {
    event.preventDefault();
    if (state !== "playing") return;
    var screen = Module._zv_screen();
    if (event.touches.length === 2 && screen === SCREEN_PLAYING) {
      Module._zv_key("p".charCodeAt(0));
      return;
    }
    for (var i = 0; i < event.changedTouches.length; ++i) {
      var touch = event.changedTouches[i];
      if (screen === SCREEN_TITLE || screen === SCREEN_REPORT) Module._zv_key(KEY_ENTER);
      else if (screen === SCREEN_GAME_OVER) Module._zv_key("y".charCodeAt(0));
      else {
        var key = zone(touch);
        if (key === 0) Module._zv_key(" ".charCodeAt(0));
        else if (!holding(key)) Module._zv_special(key, 0);
        if (key !== 0) held[touch.identifier] = key;
      }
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
  window.addEventListener("resize", fit);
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
      if (!webglAvailable()) return fail(NO_WEBGL);
      Module._zv_make_sounds();
      state = "ready";
      show("Press any key or click to play", true, false);
    },
    onGameEnded: gameEnded,
    onAbort: function () { fail(LOAD_FAILED); },
  };

  return { fail: fail, LOAD_FAILED: LOAD_FAILED, state: function () { return state; } };
})();
