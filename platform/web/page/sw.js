// The page's service worker: the first visit keeps every file of this build in one cache named
// after the build's content hash; afterwards the game starts from that cache, online or not.
// A new build comes with a new worker (this file changes with the hash): it fills its own
// cache whole before it takes over and then deletes the old one, so a page never mixes files
// of two builds.
'use strict';
const build = %BUILD%;
const cacheName = 'gearshift-' + build.version;
const files = ['./', ...Object.values(build.files).map((f) => f.name), ...build.extra];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('gearshift-') && n !== cacheName).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== location.origin) return;
  // The page itself, whatever its settings (?scene=...), is this build's page.
  const key = request.mode === 'navigate' ? './' : request;
  event.respondWith(caches.open(cacheName).then((cache) => cache.match(key, { ignoreSearch: request.mode === 'navigate' }))
    .then((hit) => hit || fetch(request)));
});
