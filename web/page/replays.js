// Replays and the page's storage. The last game's replay is offered as a link below the
// game from its end until the player goes on; one the player picks or drops on the
// invitation or the ending line (or a game of the world table) is watched in the game's
// window, or refused with the reader's reason. The game keeps its own replays and high
// score in the page's storage.
import { state, enter, waitLine, invite, refuse, byId } from "./panel.js";
import { fit, showGame } from "./layout.js";
import { start, startWanted } from "./start.js";
import { nextTask } from "./sound.js";

var saved = byId("saved");
var download = byId("download");
var watch = byId("watch");
var pick = byId("pick");

export function showSaved(on) {
  if (saved.classList.contains("off") !== on) return;
  saved.classList.toggle("off", !on);
  fit();
}

// The game kept the replay of the game that just ended.
export function replayKept(bytes) {
  if (download.href) URL.revokeObjectURL(download.href);
  download.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  var local = new Date(Date.now() - new Date().getTimezoneOffset() * 6e4).toISOString();  // 2026-01-02T12:34...
  download.download = "zolga-virade-" + local.replace(/[-:]/g, "").slice(0, 13).replace("T", "-") + ".zvr";
  showSaved(true);
}

// The program reads the kept high score as it starts; the browser's first look at the
// page's storage is slow, so it is taken before, in a task of its own.
export function openStorage() {
  nextTask(function () {
    try { localStorage.getItem("zolga-virade.high-score"); } catch (e) {}
  });
}

// A file larger than the reader takes (the game's own limit) is refused by its size: no
// more of it is read. Before the game has loaded it is read whole and refused the same way.
function replayLimit() {
  try { return Module._zv_replay_limit(); } catch (e) { return Infinity; }
}

function watchFile(file) {
  file.slice(0, replayLimit() + 1).arrayBuffer().then(function (buffer) {
    watchReplay(new Uint8Array(buffer));
  }, function () {
    refuse("The browser could not read that file.");
  });
}

var replayWhenReady = null;  // asked for while the game loads

// Replay bytes (a file's, or a game of the world table's) watched in the game's window.
export function watchReplay(bytes) {
  if (state === "loading" && !startWanted()) {
    replayWhenReady = bytes;
    return waitLine();
  }
  if (state !== "ready" && state !== "ended") return;
  // The bytes go into the game's memory for each call: its room is reused between them.
  var watchBytes = function () {
    var at = Module._zv_buffer(bytes.length);
    HEAPU8.set(bytes, at);
    return Module._zv_watch(at, bytes.length);
  };
  var reason = watchBytes();
  if (reason) return refuse(Module.UTF8ToString(reason));
  var watchNow = function () {
    enter("watching");
    watchBytes();
  };
  showSaved(false);
  if (state === "ready") return start(watchNow);
  showGame();
  watchNow();
}

// The game is ready: a replay asked for while it loaded is watched now.
export function watchWaiting() {
  if (!replayWhenReady) return;
  invite();
  var bytes = replayWhenReady;
  replayWhenReady = null;
  watchReplay(bytes);
}

export function listenForReplays() {
  watch.addEventListener("click", function () { pick.click(); });
  pick.addEventListener("change", function () {
    if (pick.files.length) watchFile(pick.files[0]);
    pick.value = "";  // the same file again is a change too
  });
  // A file dropped anywhere never replaces the page; on the invitation or the ending line
  // it is watched.
  window.addEventListener("dragover", function (event) { event.preventDefault(); });
  window.addEventListener("drop", function (event) {
    event.preventDefault();
    var files = event.dataTransfer.files;
    if (files.length && (state === "ready" || state === "ended")) watchFile(files[0]);
  });
}
