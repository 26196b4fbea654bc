// sw.js — the page's service worker: keeps every file of one build (their
// names carry their content's hash), so that after one visit the game
// starts and plays with no network. tools/web-site.mjs fills in the build.
'use strict';
const CACHE = @CACHE@;
const FILES = @FILES@;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

// Older builds' files go once this one is in charge.
self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('pimbly-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const req = e.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin)
    return;
  if (req.mode === 'navigate') {
    // The page itself from the network while there is one: it names the
    // newest build. Without a network, the kept copy.
    e.respondWith(fetch(req).catch(() => caches.open(CACHE).then((c) => c.match('./'))
      .then((hit) => hit || Response.error())));
    return;
  }
  e.respondWith(caches.open(CACHE).then((c) => c.match(req)).then((hit) => hit || fetch(req)));
});
