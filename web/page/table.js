// The world table, when the server that served this page keeps one: it says so in a tag
// it adds to the page (a copy on a plain static host has none, and asks nothing). A token
// and seed for the next game are fetched ahead, so that no game waits; without an answer
// the game plays on, offline. Each token's game is played live (page/live.js); one that
// stayed ranked to its end may be submitted, under the player's name; the top 10 shows
// beside the key guide, each game to watch.
import { state, say, byId } from "./panel.js";
import { programRunning } from "./start.js";
import { makeAudio } from "./sound.js";
import { watchReplay } from "./replays.js";
import { startLive, handNextKeys, liveGameStarted, finishLive, listenForLive, LOST } from "./live.js";

var stage = byId("stage");
var panel = byId("panel");
var again = byId("again");
var guide = byId("guide");
var world = byId("world");
var form = byId("submit");
var nameField = byId("name");
var send = byId("send");
var said = byId("said");

var tableTag = document.querySelector('meta[name="zolga-virade-table"]');
var api = tableTag && new URL(tableTag.content, location.href).href;
var NAME_KEY = "zolga-virade.name";
var token = null;           // the latest {seed, token} fetched, with when (at) and its live game (live)
var handed = false;         // the game holds it for its next game
var asking = false;
var tokenGame = false;      // the game under way took a token
var lastScreen = 0;
var replay = null;          // the last game's replay, while it may be submitted
var streamed = null;        // its stream's end: true once the server holds it all, ranked

function ask(path, options) {
  return fetch(api + path, options).then(function (answer) {
    return answer.json().then(function (body) {
      if (!answer.ok) throw new Error(body.error);
      return body;
    });
  });
}

// A token, and its live game started at once (the server refuses one started late: 410,
// and a new token is asked, once).
export function askToken(again) {
  if (!api || asking) return;
  asking = true;
  var got;
  ask("games", { method: "POST" }).then(function (answer) {
    got = answer;
    got.at = Date.now();
    return startLive(api, got.token, tableName(nameField.value));
  }).then(function (live) {
    got.live = live;
    token = got;
    handed = false;
    handToken();
  }, function (error) {
    if (got && error.status !== 410) token = got, handed = false, handToken();  // played unranked
    if (got && error.status === 410 && !again) setTimeout(function () { askToken(true); }, 0);
  }).then(function () { asking = false; });
}

export function handToken() {
  if (!token || !programRunning) return;
  if (!handed) {
    var text = new TextEncoder().encode(token.seed + "\0" + token.token + "\0");
    var at = Module._zv_buffer(text.length);
    HEAPU8.set(text, at);
    handed = !!Module._zv_next_game(at, at + token.seed.length + 1);
  }
  if (handed) handNextKeys(token.live);
}

// The screen shown in play changed: a game that started took the token (or played without
// one), and a game over may be submitted.
export function followGame(screenShown) {
  if (!api) return;
  if (screenShown === 1 && (lastScreen === 0 || lastScreen === 3)) {
    tokenGame = handed && !Module._zv_has_next_token();
    liveGameStarted(tokenGame, token && token.live);
    if (tokenGame) handed = false, token = null;
    if (!handed) askToken();
    replay = null;
    streamed = null;
    said.textContent = "";
    placeForm();
  }
  if (screenShown === 3 && lastScreen !== 3) gameOver();
  lastScreen = screenShown;
  handToken();  // a game over gives the next game its keys
  if (screenShown === 3) refreshToken();
}

// The game just finished: its replay may go to the table if it was played with a token.
export function gameOver() {
  if (!tokenGame) return;
  tokenGame = false;
  streamed = finishLive();
  // A game that went on with keys of its own is kept like any other, not submitted.
  if (Module._zv_keyed_locally_from() >= 0) return;
  if (!Module._zv_last_replay_size()) return;  // a game past the longest a replay holds has none
  var at = Module._zv_last_replay();
  replay = HEAPU8.slice(at, at + Module._zv_last_replay_size());
  send.disabled = false;
  said.textContent = "";
  placeForm();
  // A name typed now is a name: the field takes the keys (the remembered one selected, so
  // Enter sends it and typing replaces it); Escape, or a click on the game, gives the
  // game its Y and N back.
  nameField.focus();
  nameField.select();
}

// The offer to submit: in the game's free band under its game-over captions during play,
// in the panel after the game has ended.
export function placeForm() {
  var shown = !!replay || said.textContent !== "";
  form.classList.toggle("off", !shown || (state !== "playing" && state !== "ended"));
  form.classList.toggle("over", state === "playing");
  if (state === "playing") {
    document.body.appendChild(form);
    var box = stage.getBoundingClientRect();
    form.style.left = box.left + "px";
    form.style.width = box.width + "px";
    form.style.top = (box.top + box.height * 0.78) + "px";
  } else {
    form.removeAttribute("style");
    panel.insertBefore(form, again);
  }
}

// The name as the table keeps it (the game's rule, shared with the server), or "".
function tableName(typed) {
  var text = new TextEncoder().encode(typed + "\0");
  var at = Module._zv_buffer(text.length);
  HEAPU8.set(text, at);
  return Module.UTF8ToString(Module._zv_table_name(at));
}

function onSubmit(event) {
  event.preventDefault();
  var name = tableName(nameField.value);
  if (!name) {
    said.textContent = Module.UTF8ToString(Module._zv_name_rule());
    nameField.setAttribute("aria-invalid", "true");
    return;
  }
  nameField.removeAttribute("aria-invalid");
  try { localStorage.setItem(NAME_KEY, name); } catch (e) {}
  send.disabled = true;
  said.textContent = "Sending your game\u2026";
  var bytes = replay;
  streamed.then(function (held) {
    if (!held) throw new Error(LOST);
    return ask("scores?name=" + encodeURIComponent(name), { method: "POST", body: bytes });
  }).then(function (got) {
    replay = null;
    said.textContent = "Your game of " + got.score + " ranks " + got.rank + " in the world.";
    loadTop();
  }, function (error) {
    send.disabled = false;  // the game is kept: the player may try again
    said.textContent = error.message || "The world table cannot be reached; try again.";
  }).then(placeForm);
}

// The top 10 beside the key guide, each with "Watch": names are shown as text. A score
// played under other rules than the server ranks new games under says which, quietly.
export function loadTop() {
  if (!api) return;
  ask("scores?limit=10").then(function (got) {
    var rows = world.tBodies[0];
    rows.textContent = "";
    got.scores.forEach(function (entry) {
      var row = rows.insertRow();
      [entry.rank, entry.name, entry.score].forEach(function (text) { row.insertCell().textContent = text; });
      if (entry.rulesVersion !== got.rulesVersion) {
        var mark = document.createElement("small");
        mark.textContent = " (rules " + entry.rulesVersion + ")";
        row.cells[2].title = "Played under rules " + entry.rulesVersion + "; new games play rules " + got.rulesVersion;
        row.cells[2].appendChild(mark);
      }
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = "Watch";
      button.setAttribute("aria-label", "Watch the game of " + entry.name + ", " + entry.score);
      button.onclick = function () {
        makeAudio();  // in the click, which lets sound start
        fetch(api + "replays/" + entry.id).then(function (answer) {
          if (!answer.ok) throw new Error();
          return answer.arrayBuffer();
        }).then(function (bytes) { watchReplay(new Uint8Array(bytes)); }, function () {
          say("That game could not be fetched from the world table.");
        });
      };
      row.insertCell().appendChild(button);
    });
    world.classList.toggle("off", guide.classList.contains("off") || !got.scores.length);
  }, function () {});
}

export function listenForTable() {
  if (!api) return;
  try { nameField.value = localStorage.getItem(NAME_KEY) || ""; } catch (e) {}
  form.addEventListener("submit", onSubmit);  // Enter in the name field
  send.addEventListener("click", onSubmit);
  listenForLive();
  setInterval(refreshToken, 5000);
}

// The live game of a token held unplayed ends on the server after a while: a token (with its
// live game) older than the game's age for it is replaced, between games and while the page
// is seen (a game that starts meanwhile plays unranked).
export function refreshToken() {
  if (token && Module._zv_token_refresh_ms && !document.hidden && !Module._zv_in_game() &&
      Date.now() - token.at > Module._zv_token_refresh_ms()) askToken();
}
