// A ranked game is played live with the world table. The live game of a token starts as the
// token is fetched (its answer brings the keys of the first two epochs of play); while the
// game plays, its new record bytes go to the server, one request at a time, as soon as its
// play enters a new epoch and at least every second, and each key an answer brings goes to
// the game. An answer that fails, or a key that comes after play needed it, leaves the game
// going on with keys of its own: the page says so in one quiet line, sends nothing more, and
// does not submit it. At its end its last records (the end record among them) go first.
import { byId } from "./panel.js";

var quiet = byId("quiet");
export var LOST = "This game is no longer ranked: the connection to the table was lost.";
var NOT_LIVE = "This game is not ranked: the world table could not start it live.";
var KEEPALIVE_BYTES = 60000;  // the most a kept-alive request may carry

var playing = null;  // the live game of the game under way or just ended
var api = null;

function post(path, body) {
  var options = { method: "POST", body: body, keepalive: !body || body.length < KEEPALIVE_BYTES };
  return fetch(api + path, options).then(function (answer) {
    return answer.json().then(function (got) {
      if (!answer.ok) throw { status: answer.status, message: got.error };
      return got;
    });
  });
}

function keyBytes(hex) {
  var bytes = new Uint8Array(hex.length / 2);
  for (var i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.substr(i * 2, 2), 16);
  return bytes;
}

function giveKeys(keys) {
  Object.keys(keys || {}).forEach(function (epoch) {
    var bytes = keyBytes(keys[epoch]);
    var at = Module._zv_buffer(bytes.length);
    HEAPU8.set(bytes, at);
    Module._zv_give_key(Number(epoch), at);
  });
}

// Starts the live game of `token` under `name` (the one the player gave, or "": a name the
// table refuses is not the game's to lose, so the game is then started without one); its
// promise gives the live game, or fails with the answer's status (410: the token is too old
// to start one).
export function startLive(tableApi, token, name) {
  api = tableApi;
  var query = "live?token=" + encodeURIComponent(token) + "&width=800&height=600";
  return post(query + (name ? "&name=" + encodeURIComponent(name) : "")).catch(function (error) {
    if (error.status !== 400 || !name) throw error;
    return post(query);
  }).then(function (got) {
    return { id: got.id, token: token, epochMs: got.epochMs, keys: got.keys, given: false };
  });
}

// The game holds the token of `next`, a live game, for its next game: once no game is under
// way, the keys it came with go to it (a game under way would take them as its own).
export function handNextKeys(next) {
  if (!next || next.given || Module._zv_in_game()) return;
  giveKeys(next.keys);
  next.given = true;
}

function say(text) {
  quiet.textContent = text;
  quiet.classList.toggle("off", !text);
}

function lose(game, text) {
  game.lost = true;
  if (game === playing) say(text || LOST);
}

// A game started; `tokenGame`: it took the token held, whose live game (`live`, none when
// it could not be started) it plays.
export function liveGameStarted(tokenGame, live) {
  say("");
  playing = null;
  if (!tokenGame) return;
  if (!live || !live.given) return say(NOT_LIVE);
  playing = { id: live.id, token: live.token, epochMs: live.epochMs, sent: 0, flight: null, epoch: 0, at: Date.now(), lost: false };
}

// The live stream's bytes: the game under way's so far, or the whole of an ended one's.
function streamOf(game) {
  if (game.final) return game.final;
  var at = Module._zv_stream();
  return HEAPU8.subarray(at, at + Module._zv_stream_size());
}

function sendNew(game) {
  var stream = streamOf(game);
  if (stream.length < game.sent) return Promise.resolve(lose(game));  // the game outgrew what a replay holds
  var bytes = stream.slice(game.sent);
  var inGame = !game.final;
  game.epoch = Math.floor(Module._zv_play_ms() / game.epochMs);
  game.at = Date.now();
  var path = "live/" + game.id + "/records?token=" + encodeURIComponent(game.token) + "&from=" + game.sent;
  game.flight = post(path, bytes).then(function (got) {
    game.flight = null;
    game.sent = typeof got.held === "number" ? got.held : game.sent + bytes.length;
    if (game.lost) return;
    if (!got.ranked) return lose(game);
    if (inGame && playing === game && Module._zv_in_game()) giveKeys(got.keys);
  }, function (error) {
    game.flight = null;
    if (!game.lost) lose(game, error && error.status ? "This game is no longer ranked: " + error.message : LOST);
  });
  return game.flight;
}

// Each tenth of a second: the game under way's new records, once its play entered a new
// epoch or a second after the last were sent.
function tick() {
  if (!playing || playing.lost || !Module._zv_in_game()) return;
  if (Module._zv_keyed_locally_from() >= 0) return lose(playing);
  if (playing.flight || Module._zv_stream_size() === playing.sent) return;
  var epoch = Math.floor(Module._zv_play_ms() / playing.epochMs);
  if (epoch !== playing.epoch || Date.now() - playing.at >= 1000) sendNew(playing);
}

// The game under way ended: its last records go to the server. The promise: true when the
// server holds the whole game, still ranked (it may then be submitted); false for a game
// played without a live game of its own or one that went on with its own keys.
export function finishLive() {
  var game = playing;
  if (!game) return Promise.resolve(false);
  if (Module._zv_keyed_locally_from() >= 0 && !game.lost) lose(game);
  game.final = streamOf(game).slice();
  var last = function () {
    if (game.lost) return false;
    if (game.flight) return game.flight.then(last);
    if (game.final.length === game.sent) return true;
    return sendNew(game).then(last);
  };
  return Promise.resolve().then(last);
}

export function listenForLive() {
  setInterval(tick, 100);
}
