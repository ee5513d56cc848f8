// The player's keys, clicks, touches and gamepad. In play the game hears the keys itself
// (the toolkit's listener, on the window); elsewhere the page takes them, and any key or
// click starts the game. Touches and the pad are turned into the game's own inputs here.
import { state, byId } from "./panel.js";
import { start, startSoon, playAgain } from "./start.js";

var canvas = byId("canvas");
var panel = byId("panel");
var form = byId("submit");
var world = byId("world");
var watch = byId("watch");
var pick = byId("pick");
var download = byId("download");

var SCROLL_KEYS = { " ": 1, ArrowLeft: 1, ArrowRight: 1, ArrowUp: 1, ArrowDown: 1 };

function onKey(event) {
  // The page's own fields and buttons take their keys, and the game hears none of them.
  if (form.contains(event.target) || world.contains(event.target)) {
    event.stopImmediatePropagation();
    if (event.key === "Escape") event.target.blur();
    return;
  }
  if (state === "playing" || state === "watching") return;
  event.stopImmediatePropagation();
  if (event.target === watch || event.target === download || event.key === "Tab") return;  // their own keys
  if (SCROLL_KEYS[event.key]) event.preventDefault();
  if (event.type !== "keydown" || event.repeat || event.ctrlKey || event.metaKey || event.altKey) return;
  if (state === "ready") start();
  else if (state === "loading") startSoon();
  else if (state === "ended" && event.key === "Enter") playAgain();
}

function onClick(event) {
  if (event.target === watch || event.target === pick) return;
  if (form.contains(event.target) || world.contains(event.target)) return;
  if (state === "ready") start();
  else if (state === "loading") startSoon();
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

// Every finger lifted for the game: the page takes over, and their touchend goes to it.
export function releaseTouches() {
  for (var id in held) release(id);
}

function onTouchStart(event) {
  event.preventDefault();
  if (state === "watching") return Module._zv_leave_watch();  // a tap leaves, as q does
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

export function pollPad() {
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

// Before the toolkit's own listener, which the program adds when it starts.
export function listenToPlayer() {
  window.addEventListener("keydown", onKey, true);
  window.addEventListener("keyup", onKey, true);
  document.addEventListener("visibilitychange", onVisibility);
  panel.addEventListener("click", onClick);
  canvas.addEventListener("touchstart", onTouchStart, { passive: false });
  canvas.addEventListener("touchend", onTouchEnd, { passive: false });
  canvas.addEventListener("touchcancel", onTouchEnd, { passive: false });
}
