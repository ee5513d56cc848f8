// The page's sound maker, a Web Worker: it runs the game's sound generator (soundgen.wasm,
// the same C++ as the desktop's, built on its own) away from the page's main thread, which
// stays free to answer the player while the twelve WAV files are made. Each file is posted
// back as { name, bytes } (the bytes moved, not copied), then { done: true }; a failure
// posts { error: sentence } instead.
//
// First, it makes a throwaway WebGL surface: the browser's first WebGL surface in a page is
// the slow one (it connects to the graphics process), and made here that wait falls on
// this thread, not on the page's.
"use strict";

try {
  var surface = new OffscreenCanvas(1, 1).getContext("webgl");
  // Given back at once, here: the connection stays for the page's surface.
  var lose = surface && surface.getExtension("WEBGL_lose_context");
  if (lose) lose.loseContext();
} catch (e) {
  // no WebGL in workers: the page's own surface pays the first-surface cost itself
}

// The module is standalone WebAssembly: the few system calls its C library may name
// (writing to stderr, exiting) are never reached when making sounds, so each import is a
// function that says so if it ever is.
function stubs(module) {
  var imports = {};
  WebAssembly.Module.imports(module).forEach(function (entry) {
    if (entry.kind !== "function") return;
    imports[entry.module] = imports[entry.module] || {};
    imports[entry.module][entry.name] = function () {
      throw new Error("the sound generator called " + entry.module + "." + entry.name);
    };
  });
  return imports;
}

fetch("soundgen.wasm")
  .then(function (response) {
    if (!response.ok) throw new Error("soundgen.wasm: HTTP " + response.status);
    return response.arrayBuffer();
  })
  .then(function (bytes) { return WebAssembly.compile(bytes); })
  .then(function (module) { return WebAssembly.instantiate(module, stubs(module)); })
  .then(function (instance) {
    var gen = instance.exports;
    if (gen._initialize) gen._initialize();  // the C++ library's static set-up
    for (var i = 0, count = gen.zv_sound_count(); i < count; ++i) {
      var start = gen.zv_sound_make(i);
      var bytes = new Uint8Array(gen.memory.buffer, start, gen.zv_sound_size()).slice();
      var at = gen.zv_sound_name(i), memory = new Uint8Array(gen.memory.buffer), end = at;
      while (memory[end] !== 0) ++end;
      var name = String.fromCharCode.apply(null, memory.subarray(at, end));
      postMessage({ name: name, bytes: bytes }, [bytes.buffer]);
    }
    postMessage({ done: true });
  })
  .catch(function (error) {
    postMessage({ error: String(error && error.message || error) });
  });
