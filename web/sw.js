// The page's service worker: after one visit the page starts and plays with the network
// gone. Every file of the page is kept in one cache named after this build (the build
// writes its fingerprint and its file list below), so a page is always served whole from
// one build: a new build is fetched complete into its own cache while the old one still
// serves, and takes over only when the page asks for it at its invitation (before play).
// Requests to the score server (/api/) always go to the network.
"use strict";

var BUILD = "@ZV_BUILD@";
var FILES = [@ZV_FILES@];
var CACHE = "zolga-virade-" + BUILD;

self.addEventListener("install", function (event) {
  // All or nothing: a file that fails to arrive leaves the old build in charge.
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES.map(function (file) { return new Request(file, { cache: "reload" }); }));
  }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf("zolga-virade-") === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page posts "take over" at its invitation when this build waits behind an older one.
self.addEventListener("message", function (event) {
  if (event.data === "take over") self.skipWaiting();
});

self.addEventListener("fetch", function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin) return;
  var scope = new URL(self.registration.scope);
  if (url.pathname.indexOf(scope.pathname + "api/") === 0) return;  // scores are never kept
  var path = url.pathname === scope.pathname ? "index.html" : url.pathname.slice(scope.pathname.length);
  if (FILES.indexOf(path) < 0) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(path).then(function (kept) { return kept || fetch(request); });
  }));
});
