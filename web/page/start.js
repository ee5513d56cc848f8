// The page's way through a visit: the program starts on the player's first key, click or
// tap (the gesture that lets the browser start sound) once the game has loaded, the game's
// end shows the ending line with "Play again", and the screens the game tells of move the
// page's offers along.
import { state, enter, show, fail, waitLine, NO_WEBGL, byId } from "./panel.js";
import { fit, showGame, makeSurface } from "./layout.js";
import { makeAudio, handSounds } from "./sound.js";
import { releaseTouches } from "./input.js";
import { showSaved, openStorage, watchWaiting } from "./replays.js";
import { askToken, handToken, followGame, gameOver, loadTop, placeForm } from "./table.js";
import { keepOffline } from "./offline.js";

export var programRunning = false;  // its first start needs a gesture
var startWhenReady = false;
var screenShown = 0;  // 0 title, 1 playing, 2 stage report, 3 game over: as the game last told

// A start is waiting for the game to load.
export function startWanted() { return startWhenReady; }

// then: called once the program runs (a replay to watch). The gesture's task makes the
// sound output, the next the drawing surface, the one after starts the program: none of
// them holds the page long.
export function start(then) {
  enter("playing");
  showGame();
  makeAudio();
  setTimeout(function () {
    if (state !== "playing") return;
    if (!makeSurface()) return fail(NO_WEBGL);
    setTimeout(function () {
      if (state !== "playing") return;
      programRunning = true;
      Module.callMain([]);
      fit();  // the game's first frame finds the drawing buffer at the area's device pixels
      handToken();
      if (then) then();
    }, 0);
  }, 0);
}

// A start asked for while the game loads: the sound output is made in the gesture.
export function startSoon() {
  makeAudio();
  startWhenReady = true;
  waitLine();
}

export function playAgain() {
  enter("playing");
  showSaved(false);
  showGame();
  Module._zv_play_again();
}

// The sounds are made and the program's runtime is up: the sounds go in, and the game is
// ready. The invitation is already shown: nothing on the screen changes now.
var soundsMade = false, runtimeUp = false, handing = false;
export function soundsReady() { soundsMade = true; ready(); }
export function runtimeReady() { runtimeUp = true; ready(); }

function ready() {
  if (state !== "loading" || !soundsMade || !runtimeUp || handing) return;
  handing = true;
  openStorage();
  handSounds(function () {
    enter("ready");
    loadTop();
    keepOffline();
    askToken();
    if (startWhenReady) return start();
    watchWaiting();
  });
}

// The game told the page that the screen it shows changed (in the replay watched too).
export function screenChanged(screen) {
  screenShown = screen;
  if (state !== "playing") return;  // a replay's screens are not the player's game
  followGame(screen);
  // The replay's link stays for the game over only: the next game takes it away.
  if (screen !== 3) showSaved(false);
}

// The program stopped its frames: the player quit.
export function gameEnded() {
  if (screenShown === 1 || screenShown === 2) gameOver();  // quit during play
  enter("ended");
  releaseTouches();
  show("The game has ended.", true, byId("again"));
  loadTop();
  placeForm();
}
