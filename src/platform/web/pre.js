// pre.js — start-up of the browser build, before main(): the data files
// the page has fetched go to /data; the player's settings come out of
// IndexedDB, or a script given in the address is fetched (?seed=N&script=URL);
// #daily starts the board of the day (a board in the address, #board=ID or
// ?board=ID, goes to the game through Module.pimblyAddressBoard: see the page).
Module['noInitialRun'] = true;
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (Module.pimblyData) {
    FS.mkdir('/data');
    addRunDependency('pimbly-data');
    Module.pimblyData.then((files) => {
      for (const f of files)
        FS.writeFile('/data/' + f.file, f.bytes);
      removeRunDependency('pimbly-data');
    }, () => {});  // the page says what failed
  }
  const params = new URLSearchParams(window.location.search);
  const script = params.get('script');
  const seed = params.get('seed');
  const args = [];
  if (seed !== null)
    args.push('--seed', seed);
  if (script === null && Module.pimblyAddressDaily)
    args.push('--daily');
  Module.pimblyArgs = args;
  if (script !== null) {
    // A script runs in memory, from a clean directory, as on the desktop.
    FS.mkdir('/run');
    FS.chdir('/run');
    addRunDependency('pimbly-script');
    fetch(script).then((r) => {
      if (!r.ok)
        throw new Error(r.status + ' ' + r.statusText);
      return r.text();
    }).then((text) => {
      FS.writeFile('/run/script.txt', text);
      args.push('--script', '/run/script.txt');
      removeRunDependency('pimbly-script');
    }).catch((e) => {
      window.pimblyStatus = 2;
      Module.pimblySay && Module.pimblySay('Cannot fetch the script ' + script + ': ' + e.message);
    });
    return;
  }
  // The player's files: a directory kept in IndexedDB, under a name that
  // holds the page's path, so that two copies of the game on one site keep
  // their own (a copy at the site's root keeps the name it always had).
  // Without IndexedDB (storage turned off) the game still plays, and saving
  // says it failed.
  const dir = ('/pimbly' + window.location.pathname.replace(/[^/]*$/, '')).replace(/\/+$/, '');
  Module.pimblySettingsDir = dir;
  FS.mkdirTree(dir);
  FS.chdir(dir);
  let stored = false;
  try {
    stored = !!window.indexedDB;
  } catch (e) {
    // a sandboxed page may not even ask
  }
  if (!stored) {
    console.warn('pimbly: no IndexedDB here: settings cannot be saved');
    Module.pimblySave = () => Promise.resolve(0);
    return;
  }
  FS.mount(IDBFS, {}, dir);
  addRunDependency('pimbly-settings');
  FS.syncfs(true, (err) => {
    if (err)
      console.warn('pimbly: settings not loaded from storage:', err);
    removeRunDependency('pimbly-settings');
  });
  Module.pimblySave = () => new Promise((resolve) => {
    FS.syncfs(false, (err) => {
      if (err)
        console.warn('pimbly: settings not saved to storage:', err);
      resolve(err ? 0 : 1);
    });
  });
});
Module['onRuntimeInitialized'] = function () {
  if (Module.pimblyStarted)
    Module.pimblyStarted();
  callMain(Module.pimblyArgs);
};
Module['onExit'] = function (status) {
  window.pimblyStatus = status;
  Module.pimblySay && Module.pimblySay(status === 0 ? 'Pimbly has ended.' : 'Pimbly has ended (status ' + status + ').');
};
Module['onAbort'] = function (what) {
  window.pimblyStatus = 'abort';
  console.warn('pimbly: aborted:', what);
  Module.pimblySay && Module.pimblySay('Pimbly stopped because of an error inside the game. Reload the page to play again.');
};
Module['print'] = (text) => console.log(text);
Module['printErr'] = (text) => console.warn(text);
// exit() unwinds by throwing; once onExit has told the page, that is not an error.
window.addEventListener('unhandledrejection', (e) => {
  if (e.reason && e.reason.name === 'ExitStatus')
    e.preventDefault();
});
window.addEventListener('error', (e) => {
  if (e.error && e.error.name === 'ExitStatus')
    e.preventDefault();
});
