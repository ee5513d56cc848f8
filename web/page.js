// The page around the game: it has the sounds made by a worker while the program loads,
// starts the program on the player's first key, click or tap (the gesture that lets the
// browser start sound), fits the game to the window, turns touches into the game's keys,
// shows the ending line with "Play again" and any error as a sentence, offers the last
// game's replay and plays one picked or dropped, keeps the page for offline play through
// its service worker (sw.js), and, served by the score server, shows its world table and
// submits the player's games to it. The game itself runs unchanged in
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
  var watch = document.getElementById("watch");
  var pick = document.getElementById("pick");
  var refusal = document.getElementById("refusal");
  var saved = document.getElementById("saved");
  var download = document.getElementById("download");
  var world = document.getElementById("world");
  var form = document.getElementById("submit");
  var nameField = document.getElementById("name");
  var send = document.getElementById("send");
  var said = document.getElementById("said");

  // loading -> ready -> playing -> ended -> playing ...; or failed, for good. From ready or
  // ended, watching a replay, then playing (its q leaves to the title).
  var state = "loading";
  var mainRan = false;  // the program is running (its first start needs a gesture)

  // A phone or tablet (its main pointer is a finger): the page speaks of taps first.
  var touchFirst = window.matchMedia("(pointer: coarse)").matches;


  var NO_WEBGL = "This browser cannot draw the game: WebGL is not available or is switched off.";
  var CONTEXT_LOST = "The browser took the game's drawing surface (WebGL) away. Reload the page to play again.";
  var LOAD_FAILED = "The game could not be loaded (zolga-virade.wasm, zolga-virade.js, sounds.js or " +
                    "soundgen.wasm failed). Reload the page; on your own host, check that every file of " +
                    "the folder was copied.";
  // The invitation is the page's from its first paint (for a touch screen, "Tap to play",
  // put there by a line of script before it is shown): a key, click or tap while the game
  // still loads starts it as soon as it is ready, and meanwhile the page says so.
  var LOADING = "Loading Zolga Virade\u2026", INVITATION = message.textContent;
  var startWhenReady = false, replayWhenReady = null;

  // The panel over the page: a sentence, the key guide, and the one button that goes on.
  function show(text, withGuide, button) {
    message.textContent = text;
    guide.classList.toggle("off", !withGuide);
    world.classList.toggle("off", !withGuide || !world.rows.length);
    if (withGuide) loadTop();
    play.classList.toggle("off", button !== play);
    again.classList.toggle("off", button !== again);
    watch.classList.toggle("off", !button);
    refusal.textContent = "";
    panel.classList.remove("off", "loading");
    canvas.classList.add("off");
    turn.classList.add("off");
    if (button) button.focus();
  }

  // A start asked for while the game loads: the sound output is made in the gesture.
  function startSoon() {
    makeAudio();
    startWhenReady = true;
    waitLine();
  }

  function waitLine() {
    message.textContent = LOADING;
    panel.classList.add("loading");
  }

  function hidePanel() {
    panel.classList.add("off");
    canvas.classList.remove("off");
    fit();
  }

  function fail(text) {
    if (state === "failed") return;
    if (/playing|ended|watching/.test(state)) Module._zv_stop();  // no music over the sentence
    state = "failed";
    show(text, false, null);
    message.classList.add("error");
  }

  // The game's area: the largest 4:3 area of the window, centred; the game keeps seeing
  // 800 x 600. A phone held upright gets the full width and, below it, a line suggesting
  // to turn it. Nothing that comes and goes changes it: at GAME OVER the replay's link sits
  // in the game's own band below its lower boundary line (50 of its 600 units). The canvas's
  // drawing buffer is the area in device pixels, so that the game's lines are drawn at the
  // screen's own resolution, the 800 x 600 field mapped onto it.
  var BAND = 50 / 600;
  function fit() {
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
  function makeSurface() {
    try {
      return !!(window.WebGLRenderingContext &&
                canvas.getContext("webgl", { antialias: false, alpha: false, depth: false, stencil: false }));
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
  // A page's first sound output is the slowest to make: the browser starts its audio service
  // for it. Asking for the list of devices starts that service in the background (once the
  // page is first shown, the browser being busy with its first look until then), so the
  // output made in the player's gesture comes at once.
  function startAudioService() {
    if (navigator.mediaDevices && navigator.mediaDevices.enumerateDevices)
      navigator.mediaDevices.enumerateDevices().catch(function () {});
  }
  var madeAudio = null;
  if (BrowserAudio) {
    window.AudioContext = function (options) {
      var audio = madeAudio || new BrowserAudio(options);
      madeAudio = null;
      return audio;
    };
  }

  // then: called once the program runs (a replay to watch). The gesture's task makes the
  // sound output, the next the drawing surface, the one after starts the program: none of
  // them holds the page long.
  function start(then) {
    state = "playing";
    hidePanel();
    makeAudio();
    setTimeout(function () {
      if (state !== "playing") return;
      if (!makeSurface()) return fail(NO_WEBGL);
      setTimeout(function () {
        if (state !== "playing") return;
        mainRan = true;
        Module.callMain([]);
        fit();  // the toolkit's start-up has set the canvas's size: the area's device pixels again
        handToken();
        if (then) then();
      }, 0);
    }, 0);
  }

  // Sound may start only in a player's gesture: made there, once.
  function makeAudio() {
    if (BrowserAudio && !madeAudio) madeAudio = new BrowserAudio();
  }

  function playAgain() {
    state = "playing";
    showSaved(false);
    hidePanel();
    Module._zv_play_again();
  }

  // --- Replays. The last game's, from its end until the player goes on, as a link below
  // the game; and one the player picks or drops on the invitation or the ending line,
  // watched in the game's window, or refused with the reader's reason.
  function showSaved(on) {
    saved.classList.toggle("off", !on);
    fit();
  }

  function replayKept(bytes) {
    if (download.href) URL.revokeObjectURL(download.href);
    download.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    var local = new Date(Date.now() - new Date().getTimezoneOffset() * 6e4).toISOString();  // 2026-01-02T12:34...
    download.download = "zolga-virade-" + local.replace(/[-:]/g, "").slice(0, 13).replace("T", "-") + ".zvr";
    showSaved(true);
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
      refusal.textContent = "The browser could not read that file.";
    });
  }

  // Replay bytes (a file's, or a game of the world table's) watched in the game's window.
  function watchReplay(bytes) {
    if (state === "loading" && !startWhenReady) {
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
    if (reason) {
      refusal.textContent = Module.UTF8ToString(reason);
      return;
    }
    var watchNow = function () {
      state = "watching";
      watchBytes();
    };
    showSaved(false);
    if (state === "ready") return start(watchNow);
    hidePanel();
    watchNow();
  }

  function gameEnded() {
    var screenShown = Module._zv_screen();
    if (screenShown === 1 || screenShown === 2) gameOver();  // quit during play
    state = "ended";
    releaseTouches();
    show("The game has ended.", true, again);
    placeForm();
  }

  // --- The sounds: made by the worker while the program loads, then handed into the
  // game's memory. The game can start once both are done.
  var sounds = [], soundsMade = false, runtimeUp = false;
  var maker = null;

  function makeSounds() {
    maker = new Worker("sounds.js");
    maker.onmessage = onMade;
    maker.onerror = function (event) {
      event.preventDefault();
      fail(LOAD_FAILED);
    };
  }

  function onMade(event) {
    var made = event.data;
    if (made.error) return fail(LOAD_FAILED);
    if (made.done) {
      soundsMade = true;
      maker.terminate();
      return ready();
    }
    sounds.push(made);
  }

  var writing = false;
  function ready() {
    if (state !== "loading" || !soundsMade || !runtimeUp || writing) return;
    writing = true;
    // The program reads the kept high score as it starts; the browser's first look at the
    // page's storage is slow, so it is taken now, in a task of its own.
    nextTask(function () {
      try { localStorage.getItem("zolga-virade.high-score"); } catch (e) {}
    });
    inSlices(sounds, function (sound) {
      var name = new TextEncoder().encode(sound.name + "\0");
      var at = Module._zv_buffer(name.length + sound.bytes.length);
      HEAPU8.set(name, at);
      HEAPU8.set(sound.bytes, at + name.length);
      Module._zv_add_sound(at, at + name.length, sound.bytes.length);
    }, function () {
      sounds = [];
      state = "ready";
      // The invitation is already shown: nothing on the screen changes now.
      loadTop();
      keepOffline();
      askToken();
      if (startWhenReady) return start();
      if (!replayWhenReady) return;
      message.textContent = INVITATION;  // back to it, should the replay be refused
      panel.classList.remove("loading");
      var bytes = replayWhenReady;
      replayWhenReady = null;
      watchReplay(bytes);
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

  // Registered once the page is ready: the worker's first install fetches every file of the
  // page again, which would only slow the page's own loading.
  function keepOffline() {
    if (!("serviceWorker" in navigator)) return;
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

  function releaseTouches() {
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

  // --- The world table, when the server that served this page keeps one: it says so in a
  // tag it adds to the page (a copy on a plain static host has none, and asks nothing).
  // A token and seed for the next game are fetched ahead, so that no game waits; without
  // an answer the game plays on, offline.
  var tableTag = document.querySelector('meta[name="zolga-virade-table"]');
  var api = tableTag && new URL(tableTag.content, location.href).href;
  var NAME_KEY = "zolga-virade.name";
  var token = null;           // the latest {seed, token} fetched, with when (at)
  var handed = false;         // the game holds it for its next game
  var asking = false;
  var tokenGame = false;      // the game under way took a token
  var lastScreen = 0;
  var replay = null;          // the last game's replay, while it may be submitted

  function ask(path, options) {
    return fetch(api + path, options).then(function (answer) {
      return answer.json().then(function (body) {
        if (!answer.ok) throw new Error(body.error);
        return body;
      });
    });
  }

  function askToken() {
    if (!api || asking) return;
    asking = true;
    ask("games", { method: "POST" }).then(function (got) {
      token = got;
      token.at = Date.now();
      handed = false;
      handToken();
    }, function () {}).then(function () { asking = false; });
  }

  function handToken() {
    if (!token || !mainRan || handed) return;
    var text = new TextEncoder().encode(token.seed + "\0" + token.token + "\0");
    var at = Module._zv_buffer(text.length);
    HEAPU8.set(text, at);
    handed = !!Module._zv_next_game(at, at + token.seed.length + 1);
  }

  // Once a frame in play: a game that started took the token (or played without one), and
  // a game over may be submitted.
  function followGame(screenShown) {
    if (!api) return;
    if (screenShown === 1 && (lastScreen === 0 || lastScreen === 3)) {
      tokenGame = handed && !Module._zv_has_next_token();
      if (tokenGame) handed = false, token = null;
      if (!handed) askToken();
      replay = null;
      said.textContent = "";
      placeForm();
    }
    if (screenShown === 3 && lastScreen !== 3) gameOver();
    lastScreen = screenShown;
  }

  // The game just finished: its replay may go to the table if it was played with a token.
  function gameOver() {
    if (!tokenGame) return;
    tokenGame = false;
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
  function placeForm() {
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
    ask("scores?name=" + encodeURIComponent(name), { method: "POST", body: replay }).then(function (got) {
      replay = null;
      said.textContent = "Your game of " + got.score + " ranks " + got.rank + " in the world.";
      loadTop();
    }, function (error) {
      send.disabled = false;  // the game is kept: the player may try again
      said.textContent = error.message || "The world table cannot be reached; try again.";
    }).then(placeForm);
  }

  // The top 10 beside the key guide, each with "Watch": names are shown as text.
  function loadTop() {
    if (!api) return;
    ask("scores?limit=10").then(function (got) {
      var rows = world.tBodies[0];
      rows.textContent = "";
      got.scores.forEach(function (entry) {
        var row = rows.insertRow();
        [entry.rank, entry.name, entry.score].forEach(function (text) { row.insertCell().textContent = text; });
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
            message.textContent = "That game could not be fetched from the world table.";
          });
        };
        row.insertCell().appendChild(button);
      });
      world.classList.toggle("off", guide.classList.contains("off") || !got.scores.length);
    }, function () {});
  }

  if (api) {
    try { nameField.value = localStorage.getItem(NAME_KEY) || ""; } catch (e) {}
    form.addEventListener("submit", onSubmit);  // Enter in the name field
    send.addEventListener("click", onSubmit);
    setInterval(function () {
      // A server refuses a token fetched long before its game (the play time must fit the
      // wall clock): one older than the game's age for it is replaced.
      if (token && mainRan && Date.now() - token.at > Module._zv_token_refresh_ms()) askToken();
    }, 60000);
  }

  // --- Wiring.
  window.addEventListener("keydown", onKey, true);
  window.addEventListener("keyup", onKey, true);
  window.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);
  document.addEventListener("fullscreenchange", fit);
  watchPixelRatio();
  document.addEventListener("visibilitychange", onVisibility);
  panel.addEventListener("click", onClick);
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
  canvas.addEventListener("touchstart", onTouchStart, { passive: false });
  canvas.addEventListener("touchend", onTouchEnd, { passive: false });
  canvas.addEventListener("touchcancel", onTouchEnd, { passive: false });
  canvas.addEventListener("webglcontextlost", function (event) {
    event.preventDefault();
    fail(CONTEXT_LOST);
  }, false);
  // No fit() yet: the game's area is hidden until the first key, and asking the window's
  // size now would lay the page out inside this script, before its first paint.

  // then(), once the page's first look is on the screen (the browser reports its first
  // contentful paint when the frame has been shown); at once in a tab in the background,
  // which paints nothing until shown, and after a frame in a browser that reports no
  // paints. A timer stands in for a report that never comes.
  function afterFirstPaint(then) {
    var once = function () {
      if (then) setTimeout(then, 0);
      then = null;
    };
    if (document.visibilityState === "hidden") return once();
    setTimeout(once, 3000);
    if (window.PerformanceObserver && (PerformanceObserver.supportedEntryTypes || []).indexOf("paint") >= 0) {
      new PerformanceObserver(function (list, observer) {
        if (list.getEntriesByName("first-contentful-paint").length) {
          observer.disconnect();
          once();
        }
      }).observe({ type: "paint", buffered: true });
    } else {
      requestAnimationFrame(once);
    }
  }

  // The game's own script and the sound maker, once the page with its key guide is on the
  // screen: on a slow network the script's 68 KB, and on a slow machine the making of the
  // sounds, no longer hold back the page's first look.
  function loadGame() {
    startAudioService();
    makeSounds();
    var script = document.createElement("script");
    script.src = "zolga-virade.js";
    script.onerror = function () { fail(LOAD_FAILED); };
    document.body.appendChild(script);
  }
  afterFirstPaint(loadGame);

  window.Module = {
    canvas: canvas,
    noInitialRun: true,
    // Frames run only in play: nothing is drawn behind the ending line.
    preMainLoop: function () {
      if (state === "watching") return true;
      if (state !== "playing") return false;
      pollPad();
      var screenShown = Module._zv_screen();
      followGame(screenShown);
      // The replay's link stays for the game over only: the next game takes it away.
      if (screenShown !== 3 && !saved.classList.contains("off")) showSaved(false);
      return true;
    },
    onRuntimeInitialized: function () {
      if (state === "failed") return;
      runtimeUp = true;
      ready();
    },
    onGameEnded: gameEnded,
    onReplayKept: replayKept,
    onWatchEnded: function () { state = "playing"; },
    onAbort: function () { fail(LOAD_FAILED); },
  };

  return { fail: fail, watchReplay: watchReplay, LOAD_FAILED: LOAD_FAILED, state: function () { return state; } };
})();
