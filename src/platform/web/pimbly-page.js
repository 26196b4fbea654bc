// pimbly-page.js — the page around the game: loading the game's files with
// a progress text, the messages when it cannot start, the picture's space,
// the touch keys and touchpad toggle, full screen, the service worker, and
// the notice when the game has ended.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas'), stage = $('stage'), side = $('side');
  const load = JSON.parse($('pimbly-load').textContent);
  window.Module = window.Module || {};

  function say(text) {
    stage.style.display = 'none';
    $('loading').style.display = 'none';
    $('message-text').textContent = text;
    $('message').style.display = 'flex';
  }

  // ---- The picture's space -------------------------------------------------------
  // The page measures the space the picture has (beside the keys in
  // landscape, above them in portrait, over the line under it) and hands
  // it to the game in device pixels: web.cpp makes the canvas the frame the
  // window would show there, sharp as the window's 4:3 sharp mode, and
  // sizes it here.
  const touchScreen = window.matchMedia('(pointer: coarse)').matches;
  let keysShown = touchScreen;

  // Touchpad mode (web.cpp asks Module.pimblyTouchpad): kept for this copy
  // of the page, under its path as its settings are.
  const padKey = 'pimbly-touchpad:' + location.pathname.replace(/[^/]*$/, '');
  let touchpad = false;
  try {
    touchpad = localStorage.getItem(padKey) === 'on';
  } catch (e) {
    // no storage: the choice lasts the visit
  }
  Module.pimblyTouchpad = touchpad;
  $('pad-toggle').hidden = !touchScreen && !(navigator.maxTouchPoints > 0);

  // The canvas at w x h device pixels; true when that cleared it.
  Module.pimblySizeCanvas = function (w, h) {
    const dpr = window.devicePixelRatio || 1;
    canvas.style.width = w / dpr + 'px';
    canvas.style.height = h / dpr + 'px';
    if (canvas.width === w && canvas.height === h)
      return 0;
    canvas.width = w;
    canvas.height = h;
    return 1;
  };

  function fit() {
    const portrait = window.innerHeight > window.innerWidth;
    stage.classList.toggle('portrait', portrait);
    document.body.classList.toggle('with-keys', keysShown);
    document.body.classList.toggle('touchpad', touchpad);
    $('keys-toggle').setAttribute('aria-pressed', String(keysShown));
    $('pad-toggle').setAttribute('aria-pressed', String(touchpad));
    const gap = 12, margin = 8;
    let w = window.innerWidth - 2 * margin, h = window.innerHeight - 2 * margin;
    h -= $('board-line').offsetHeight;
    if (portrait)
      h -= side.offsetHeight + gap;
    else
      w -= side.offsetWidth + gap;
    const dpr = window.devicePixelRatio || 1;
    if (Module._PimblyFit)
      Module._PimblyFit(Math.max(1, Math.floor(w * dpr)), Math.max(1, Math.floor(h * dpr)));
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());  // the right button is the game's
  // A first touch anywhere shows the keys, should the screen not have said
  // it is a touch screen.
  window.addEventListener('touchstart', () => {
    if (!keysShown || $('pad-toggle').hidden) {
      keysShown = true;
      $('pad-toggle').hidden = false;
      fit();
    }
  }, { once: true, passive: true });
  fit();

  function toggleFullscreen() {
    if (document.fullscreenElement)
      document.exitFullscreen();
    else if (document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch(() => {});
  }
  if (!document.fullscreenEnabled)
    $('full').style.display = 'none';
  $('full').addEventListener('click', (e) => {
    toggleFullscreen();
    if (e.detail)
      e.currentTarget.blur();  // clicked: keys go back to the game; by keyboard the focus stays
  });
  $('keys-toggle').addEventListener('click', (e) => {
    keysShown = !keysShown;
    fit();
    if (e.detail)
      e.currentTarget.blur();
  });
  $('pad-toggle').addEventListener('click', (e) => {
    touchpad = !touchpad;
    Module.pimblyTouchpad = touchpad;
    try {
      localStorage.setItem(padKey, touchpad ? 'on' : 'off');
    } catch (err) {
      // not kept
    }
    fit();
    if (e.detail)
      e.currentTarget.blur();
  });

  // ---- The board: under the canvas, and in the address -----------------------

  // The board the game names ("board 4-C75B", "next: board 4-C75B", "board
  // of the day, 2026-12-24"), Copy link for it, and why a board handed in
  // was refused, for a few seconds.
  let boardId = '', noteTimer = 0;
  const capitalised = (text) => text ? text[0].toUpperCase() + text.slice(1) : '';
  Module.pimblyShowBoard = function (id, label, note) {
    boardId = id;
    let text = capitalised(label);
    if (id && !label.toUpperCase().includes(id.toUpperCase()))
      text += ' (' + id + ')';
    $('board-name').textContent = text;
    clearTimeout(noteTimer);
    $('board-note').textContent = capitalised(note);
    $('board-name').hidden = !!note;
    $('copy-link').hidden = !id || !!note;
    if (note) {
      noteTimer = setTimeout(() => {
        $('board-note').textContent = '';
        $('board-name').hidden = false;
        $('copy-link').hidden = !boardId;
      }, 6000);
    }
  };

  // This page's address with #board=ID: it starts that board.
  function boardLink(id) {
    const url = new URL(location.href);
    url.searchParams.delete('board');
    url.hash = 'board=' + id;
    return url.href;
  }

  function copied(link, ok) {
    const button = $('copy-link');
    button.textContent = ok ? 'Copied' : 'Copy link';
    if (!ok) {
      $('board-note').textContent = link;  // to copy by hand
      $('board-name').hidden = true;
    }
    setTimeout(() => { button.textContent = 'Copy link'; }, 2000);
  }
  $('copy-link').addEventListener('click', (e) => {
    if (e.detail)
      e.currentTarget.blur();
    if (!boardId)
      return;
    const link = boardLink(boardId);
    // Without the clipboard API (a page served over plain http from
    // another machine) the older copy command may still work.
    const byCommand = () => {
      const had = document.activeElement;
      const text = document.createElement('textarea');
      text.value = link;
      text.className = 'unseen';
      document.body.appendChild(text);
      text.select();
      let ok = false;
      try {
        ok = document.execCommand('copy');
      } catch (err) {
        // refused: shown to copy by hand
      }
      text.remove();
      if (had)
        had.focus();
      copied(link, ok);
    };
    if (navigator.clipboard && window.isSecureContext)
      navigator.clipboard.writeText(link).then(() => copied(link, true), byCommand);
    else
      byCommand();
  });

  // #board=ID or ?board=ID: the next "Start" plays that board; #daily: the
  // board of the day (pre.js passes --daily). A later #board=ID goes to the
  // main menu as a paste would; a later #daily starts the page afresh.
  function addressBoard() {
    const hash = new URLSearchParams(location.hash.replace(/^#/, ''));
    return hash.has('board') ? hash.get('board') : new URLSearchParams(location.search).get('board');
  }
  const isDaily = () => /^#daily$/i.test(location.hash);
  Module.pimblyAddressBoard = addressBoard();
  Module.pimblyAddressDaily = isDaily();
  window.addEventListener('hashchange', () => {
    if (isDaily()) {
      location.reload();
      return;
    }
    const board = addressBoard();
    if (board !== null) {
      Module.pimblyAddressBoard = board;
      if (Module.pimblyWake)
        Module.pimblyWake();
    }
  });

  // ---- Touch keys: down while the finger (or button) is on them -------------

  function sendKey(button, down) {
    const init = { key: button.dataset.key, code: button.dataset.code, bubbles: true };
    button.classList.toggle('down', down);
    window.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup', init));
  }
  for (const button of $('keys').querySelectorAll('button')) {
    let pointer = null;
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();  // no focus, no text selection, no zoom
      if (pointer !== null)
        return;
      pointer = e.pointerId;
      button.setPointerCapture(e.pointerId);
      sendKey(button, true);
    });
    const up = (e) => {
      if (e.pointerId !== pointer)
        return;
      pointer = null;
      sendKey(button, false);
    };
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // ---- Loading ------------------------------------------------------------------

  if (location.protocol === 'file:') {
    say('Pimbly cannot start from a file opened on disk: serve these files over http; see README.');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run Pimbly: it needs WebAssembly, which this browser lacks or has turned off. ' +
        'A recent Firefox, Chrome, Edge or Safari runs it.');
    return;
  }
  let failed = false;
  function cannotLoad(what, e) {
    console.warn('pimbly: ' + what + ':', e);
    if (failed)
      return;
    failed = true;
    window.pimblyStatus = 'load';
    say('Pimbly could not load its files. Check the connection and reload the page.');
  }
  function cannotStart(e) {
    console.warn('pimbly: the WebAssembly module did not start:', e);
    if (failed)
      return;
    failed = true;
    window.pimblyStatus = 'load';
    say('This browser could not start Pimbly (its WebAssembly part failed to start). ' +
        'Updating the browser, or trying another, should help.');
  }

  const total = load.js.size + load.wasm.size + load.data.reduce((n, d) => n + d.size, 0);
  const got = {};
  function progress(url, n) {
    got[url] = n;
    const done = Object.values(got).reduce((a, b) => a + b, 0);
    const kb = (x) => Math.round(x / 1024);
    $('loading').textContent = `Loading Pimbly\u2026 ${kb(done)} KB of ${kb(total)} KB`;
  }
  progress('', 0);

  // The whole body, counted as it arrives (the counts are of the files
  // themselves, whatever the compression on the way).
  async function fetchCounted(url) {
    const r = await fetch(url);
    if (!r.ok)
      throw new Error(url + ': ' + r.status + ' ' + r.statusText);
    if (!r.body) {
      const all = new Uint8Array(await r.arrayBuffer());
      progress(url, all.length);
      return all;
    }
    const reader = r.body.getReader();
    const parts = [];
    let n = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done)
        break;
      parts.push(value);
      n += value.length;
      progress(url, n);
    }
    const all = new Uint8Array(n);
    let at = 0;
    for (const p of parts) {
      all.set(p, at);
      at += p.length;
    }
    return all;
  }

  const wasm = fetchCounted(load.wasm.url);
  wasm.catch((e) => cannotLoad('the wasm file', e));
  Module.pimblyData = Promise.all(load.data.map((d) => fetchCounted(d.url).then((bytes) => ({ file: d.file, bytes }))));
  Module.pimblyData.catch((e) => cannotLoad('a data file', e));
  Module.instantiateWasm = function (imports, done) {
    wasm.then((bytes) => WebAssembly.instantiate(bytes, imports).then((r) => done(r.instance, r.module), cannotStart),
              () => {});
    return {};
  };
  Module.pimblyStarted = function () {
    $('loading').style.display = 'none';
    stage.classList.add('running');
    fit();
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch((e) => console.warn('pimbly: no offline copy:', e));
    }
  };
  const script = document.createElement('script');
  script.src = load.js.url;
  script.onload = () => progress(load.js.url, load.js.size);
  script.onerror = (e) => cannotLoad('the script', e);
  document.body.appendChild(script);

  Module.pimblyToggleFullscreen = toggleFullscreen;
  Module.pimblySay = say;
})();
