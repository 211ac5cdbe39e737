// sw.js — the page's service worker: it keeps the page's files, so that a second visit plays
// without the network.
//
// The web build (platform/web/site.mjs) fills in VERSION, a hash of the files, and FILES, the
// files to keep. A new build is a new sw.js: the browser installs it beside the old one, it
// fetches the new files into a cache of its own and takes over at once, and the caches of
// other versions are deleted. Requests are answered from the cache first, from the network
// otherwise (and what the network gives is kept too: the uncompressed program, where the
// browser fetched that).
"use strict";
const VERSION = "@VERSION@";
const FILES = ["@FILES@"];
const CACHE = "paxteron-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("paxteron-") && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept)
      return kept;
    const response = await fetch(request);
    if (response.ok)
      cache.put(request, response.clone());
    return response;
  }));
});
