// The game's area: the largest 4:3 area of the window, centred; the game keeps seeing
// 800 x 600. A phone held upright gets the full width and, below it, a line suggesting
// to turn it. Nothing that comes and goes changes it: at GAME OVER the replay's link sits
// in the game's own band below its lower boundary line (50 of its 600 units). The canvas's
// drawing buffer is the area in device pixels, so that the game's lines are drawn at the
// screen's own resolution, the 800 x 600 field mapped onto it.
import { state, byId } from "./panel.js";
import { placeForm } from "./table.js";

var stage = byId("stage");
var canvas = byId("canvas");
var turn = byId("turn");
var panel = byId("panel");
var saved = byId("saved");

// A phone or tablet (its main pointer is a finger): the page speaks of taps first.
var touchFirst = window.matchMedia("(pointer: coarse)").matches;

var BAND = 50 / 600;
export function fit() {
  var room = window.innerHeight;
  var width = Math.floor(Math.min(window.innerWidth, room * 4 / 3));
  var height = Math.floor(width * 3 / 4);
  var top = Math.floor((room - height) / 2);
  var link = saved.offsetHeight;
  panel.style.bottom = link + "px";  // the ending line's panel leaves the link its line
  saved.style.bottom = state === "playing"
    ? Math.max(0, Math.floor(room - top - height + (height * BAND - link) / 2)) + "px" : "0";
  stage.style.width = width + "px";
  stage.style.height = height + "px";
  stage.style.left = Math.floor((window.innerWidth - width) / 2) + "px";
  stage.style.top = top + "px";
  var ratio = window.devicePixelRatio || 1;
  var pixelsWide = Math.round(width * ratio), pixelsHigh = Math.round(height * ratio);
  if (canvas.width !== pixelsWide) canvas.width = pixelsWide;
  if (canvas.height !== pixelsHigh) canvas.height = pixelsHigh;
  turn.style.top = (top + height) + "px";
  var upright = touchFirst && window.innerHeight > window.innerWidth;
  turn.classList.toggle("off", !(upright && state === "playing"));
  if (state === "playing") placeForm();
}

// The panel goes and the game's area shows, fitted.
export function showGame() {
  panel.classList.add("off");
  canvas.classList.remove("off");
  fit();
}

// A new pixel ratio without a resize (the window moved to another screen) fits it again.
function watchPixelRatio() {
  matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)").addEventListener("change", function () {
    fit();
    watchPixelRatio();
  }, { once: true });
}

// The game's drawing surface, made before the program starts, so that the toolkit finds
// it made; false when the browser cannot draw WebGL. The game draws flat lines and never
// tests depth: the surface has no depth buffer to make, whatever the toolkit asks. It is
// made after the first key, not while the invitation waits: making it takes the page
// 10 to 80 ms on a busy graphics process, which would hold a key pressed meanwhile. So a
// browser with WebGL switched off says so at the first key.
export function makeSurface() {
  try {
    return !!(window.WebGLRenderingContext &&
              canvas.getContext("webgl", { antialias: false, alpha: false, depth: false, stencil: false }));
  } catch (e) {
    return false;
  }
}

// No fit() yet: the game's area is hidden until the first key, and asking the window's
// size now would lay the page out inside this script, before its first paint.
export function followWindow() {
  window.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);
  document.addEventListener("fullscreenchange", fit);
  watchPixelRatio();
}
