// pimbly-page.js — the page around the game: the canvas's size, full
// screen, a Space key for touch screens, and the notice when the game has
// ended.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');

  // The largest whole multiple of 320x240 (the 4:3 picture) that fits;
  // a window smaller than that gets the picture scaled down to fit.
  function fit() {
    const w = window.innerWidth, h = window.innerHeight;
    let scale = Math.floor(Math.min(w / 320, h / 240));
    let cw, ch;
    if (scale >= 1) {
      cw = 320 * scale;
      ch = 240 * scale;
    } else {
      const f = Math.min(w / 320, h / 240);
      cw = Math.max(1, Math.floor(320 * f));
      ch = Math.max(1, Math.floor(240 * f));
    }
    canvas.style.width = cw + 'px';
    canvas.style.height = ch + 'px';
  }
  window.addEventListener('resize', fit);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());  // the right button is the game's
  document.addEventListener('fullscreenchange', fit);
  fit();

  function toggleFullscreen() {
    if (document.fullscreenElement)
      document.exitFullscreen();
    else if (document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch(() => {});
  }
  document.getElementById('full').addEventListener('click', (e) => {
    toggleFullscreen();
    e.currentTarget.blur();  // keys go to the game, not the button
  });

  // A touch screen has no keys, and the title and the error box wait for
  // one: this button is the Space key, down for a moment.
  document.getElementById('space').addEventListener('click', (e) => {
    const key = { key: ' ', code: 'Space', keyCode: 32, which: 32, bubbles: true };
    window.dispatchEvent(new KeyboardEvent('keydown', key));
    setTimeout(() => window.dispatchEvent(new KeyboardEvent('keyup', key)), 80);
    e.currentTarget.blur();
  });

  function say(text) {
    document.getElementById('stage').style.display = 'none';
    document.getElementById('full').style.display = 'none';
    document.getElementById('space').style.display = 'none';
    document.getElementById('message-text').textContent = text;
    document.getElementById('message').style.display = 'flex';
  }

  window.Module = window.Module || {};
  Module.pimblyToggleFullscreen = toggleFullscreen;
  Module.pimblySay = say;
})();
