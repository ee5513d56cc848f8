// The page's state and the panel over the game: a sentence, the key guide, the one button
// that goes on, and the sentences that say why the game cannot go on.

// loading -> ready -> playing -> ended -> playing ...; or failed, for good. From ready or
// ended, watching a replay, then playing (its q leaves to the title).
export var state = "loading";
export function enter(next) { state = next; }

// One of the page's elements (index.html), by its id.
export function byId(id) { return document.getElementById(id); }

var panel = byId("panel");
var message = byId("message");
var guide = byId("guide");
var world = byId("world");
var play = byId("play");
var again = byId("again");
var watch = byId("watch");
var refusal = byId("refusal");

export var NO_WEBGL = "This browser cannot draw the game: WebGL is not available or is switched off.";
export var CONTEXT_LOST = "The browser took the game's drawing surface (WebGL) away. Reload the page to play again.";
export var LOAD_FAILED = "The game could not be loaded (zolga-virade.wasm, zolga-virade.js, sounds.js or " +
                         "soundgen.wasm failed). Reload the page; on your own host, check that every file of " +
                         "the folder was copied.";
// The invitation is the page's from its first paint (for a touch screen, "Tap to play",
// put there by a line of script before it is shown): a key, click or tap while the game
// still loads starts it as soon as it is ready, and meanwhile the page says so.
var LOADING = "Loading Zolga Virade\u2026";
export var INVITATION = message.textContent;

// button: the one that goes on (focused), or none.
export function show(text, withGuide, button) {
  message.textContent = text;
  guide.classList.toggle("off", !withGuide);
  world.classList.toggle("off", !withGuide || !world.rows.length);
  play.classList.toggle("off", button !== play);
  again.classList.toggle("off", button !== again);
  watch.classList.toggle("off", !button);
  refusal.textContent = "";
  panel.classList.remove("off", "loading");
  byId("canvas").classList.add("off");
  byId("turn").classList.add("off");
  if (button) button.focus();
}

// A start or a replay asked for while the game loads: the buttons keep their room.
export function waitLine() {
  message.textContent = LOADING;
  panel.classList.add("loading");
}

// Back to the invitation once loaded, should a replay asked for meanwhile be refused.
export function invite() {
  message.textContent = INVITATION;
  panel.classList.remove("loading");
}

export function say(text) { message.textContent = text; }

export function refuse(text) { refusal.textContent = text; }

export function fail(text) {
  if (state === "failed") return;
  if (/playing|ended|watching/.test(state)) Module._zv_stop();  // no music over the sentence
  state = "failed";
  show(text, false, null);
  message.classList.add("error");
}
