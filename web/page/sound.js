// The game's sounds and its sound output. A worker (sounds.js) makes the sounds while the
// program loads; they are handed into the game's memory in slices, so that no task holds
// the page long. The output is made in the player's first gesture, the only moment that
// lets it play.
import { state, fail, LOAD_FAILED } from "./panel.js";

// A task of its own, next: a message to the page itself comes without the few
// milliseconds a timer waits once timers nest.
export var nextTask = (function () {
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

// The output made in the gesture is handed to the game's audio library when the program
// asks for one a moment later: each is slow to make, and apart they do not hold the page
// in one long task.
var BrowserAudio = window.AudioContext || window.webkitAudioContext;
var madeAudio = null;
if (BrowserAudio) {
  window.AudioContext = function (options) {
    var audio = madeAudio || new BrowserAudio(options);
    madeAudio = null;
    return audio;
  };
}

// Sound may start only in a player's gesture: made there, once.
export function makeAudio() {
  if (BrowserAudio && !madeAudio) madeAudio = new BrowserAudio();
}

// A page's first sound output is the slowest to make: the browser starts its audio service
// for it. Asking for the list of devices starts that service in the background (once the
// page is first shown, the browser being busy with its first look until then), so the
// output made in the player's gesture comes at once.
export function startAudioService() {
  if (navigator.mediaDevices && navigator.mediaDevices.enumerateDevices)
    navigator.mediaDevices.enumerateDevices().catch(function () {});
}

var sounds = [];

// then(): once the worker has made every sound; a worker that fails fails the page.
export function makeSounds(then) {
  var maker = new Worker("sounds.js");
  maker.onmessage = function (event) {
    var made = event.data;
    if (made.error) return fail(LOAD_FAILED);
    if (!made.done) return sounds.push(made);
    maker.terminate();
    then();
  };
  maker.onerror = function (event) {
    event.preventDefault();
    fail(LOAD_FAILED);
  };
}

// The sounds made, into the game's memory (its audio library holds them from there), then then().
export function handSounds(then) {
  inSlices(sounds, function (sound) {
    var name = new TextEncoder().encode(sound.name + "\0");
    var at = Module._zv_buffer(name.length + sound.bytes.length);
    HEAPU8.set(name, at);
    HEAPU8.set(sound.bytes, at + name.length);
    Module._zv_add_sound(at, at + name.length, sound.bytes.length);
  }, function () {
    sounds = [];
    then();
  });
}
