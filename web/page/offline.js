// Offline play: the service worker (sw.js) keeps this build's files. A newer build it has
// fetched waits until this page is at its invitation, then takes over, and the page
// reloads from it whole; a page in play keeps the build it started with.
import { state } from "./panel.js";

var keptBefore = "serviceWorker" in navigator && !!navigator.serviceWorker.controller;
var registration = null;

function takeOver() {
  if (state === "ready" && registration && registration.waiting && keptBefore)
    registration.waiting.postMessage("take over");
}

// Registered once the page is ready: the worker's first install fetches every file of the
// page again, which would only slow the page's own loading.
export function keepOffline() {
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
