// The page around the game (plain ES5-level script, no modules, so older phone browsers run it too):
//  - sizes the canvas: CSS size = the viewport (site.css), backing size (its width/height attributes) = CSS
//    size x devicePixelRatio (at most 4096 a side), kept up on resizes, rotation and zoom changes. The game
//    reads canvas.width and canvas.height every frame and sets its GL viewport from them; it never sizes
//    the canvas itself.
//  - copies the safe-area insets, env(safe-area-inset-*), into --sat --sar --sab --sal on <html>, in CSS px;
//  - checks for WebGL 2 before anything is downloaded, and says so plainly when it is missing;
//  - shows the download of paintdudes.wasm and paintdudes.data on a bar like the game's loading screen;
//  - shows any start-up failure's line over the canvas (Module.pdShowError, aborts, failed downloads);
//  - with ?test=1 in the address, asks the game for its test hook (Module.pdTestHook);
//  - once the game runs, registers the service worker (sw.js) that keeps every file for offline play.
(function () {
  'use strict';

  var root = document.documentElement;
  var canvas = document.getElementById('canvas');
  var preload = document.getElementById('pd-preload');
  var barFill = document.getElementById('pd-bar-fill');
  var statusLine = document.getElementById('pd-status');
  var errorScreen = document.getElementById('pd-error');
  var probe = document.getElementById('pd-safe-area-probe');

  // ---- No page gestures: scrolling, pinch or double-tap zoom, long-press menus, selection.
  function prevent(event) { event.preventDefault(); }
  document.addEventListener('contextmenu', prevent);
  document.addEventListener('selectstart', prevent);
  document.addEventListener('dragstart', prevent);
  document.addEventListener('touchmove', prevent, { passive: false });  // iOS rubber-banding
  document.addEventListener('gesturestart', prevent);                    // iOS pinch (ignores user-scalable)
  document.addEventListener('dblclick', prevent);

  // ---- Canvas size and the reference-screen unit of the page's own screens.
  // The browser's limit on a drawing buffer side is at least 4096 on phones; keep both sides under it.
  var MAX_BACKING_SIDE = 4096;

  function layout() {
    var rect = canvas.getBoundingClientRect();
    var cssWidth = Math.max(1, rect.width);
    var cssHeight = Math.max(1, rect.height);
    var ratio = window.devicePixelRatio || 1;
    var width = Math.round(cssWidth * ratio);
    var height = Math.round(cssHeight * ratio);
    var over = Math.max(width, height) / MAX_BACKING_SIDE;
    if (over > 1) {
      width = Math.floor(width / over);
      height = Math.floor(height / over);
    }
    width = Math.max(1, width);
    height = Math.max(1, height);
    // Setting either attribute clears the drawing buffer, even to the same value: only on a change.
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    // The game's UI scale (1080 x 1920 reference, width and height weighed equally): the page's loading
    // and error screens put their title and bar where the game's loading screen does.
    var unit = Math.sqrt((cssWidth / 1080) * (cssHeight / 1920));
    root.style.setProperty('--pd-u', unit + 'px');
    readSafeArea();
  }

  function readSafeArea() {
    var style = window.getComputedStyle(probe);
    root.style.setProperty('--sat', (parseFloat(style.paddingTop) || 0) + 'px');
    root.style.setProperty('--sar', (parseFloat(style.paddingRight) || 0) + 'px');
    root.style.setProperty('--sab', (parseFloat(style.paddingBottom) || 0) + 'px');
    root.style.setProperty('--sal', (parseFloat(style.paddingLeft) || 0) + 'px');
  }

  if (typeof ResizeObserver === 'function') {
    new ResizeObserver(layout).observe(canvas);
    // The probe's box is its padding: it changes size exactly when an inset does (iOS sets them late
    // after a rotation).
    new ResizeObserver(readSafeArea).observe(probe, { box: 'border-box' });
  }
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', function () {
    layout();
    window.setTimeout(layout, 300);  // some browsers report the new size only after the turn
  });
  // devicePixelRatio changes (page zoom, another screen) without a resize on some browsers.
  (function watchRatio() {
    if (!window.matchMedia) return;
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var onChange = function () {
      if (query.removeEventListener) query.removeEventListener('change', onChange);
      else query.removeListener(onChange);
      layout();
      watchRatio();
    };
    if (query.addEventListener) query.addEventListener('change', onChange);
    else query.addListener(onChange);
  })();
  layout();

  // ---- Errors: the first failure's line stays on screen; later ones go to the console.
  var failed = false;
  var started = false;  // the game's main() has run: from then on its own screens speak
  var lastErrorLine = '';

  var RETRY = ': check the connection and try again.';

  // Emscripten's words for a failed download, in the player's; any other line as it is.
  function explain(text) {
    var line = String(text === undefined || text === null ? '' : text).trim();
    line = line.replace(/^Uncaught /, '').replace(/^Error: /, '');
    if (/fetching of the wasm failed|failed to load wasm binary/.test(line)) {
      return 'Could not download paintdudes.wasm' + RETRY;
    }
    var network = /^NetworkError for: (\S+)$/.exec(line);
    if (network) return 'Could not download ' + network[1].replace(/^.*\//, '') + RETRY;
    var status = /^(.*?)\s*:\s*(https?:\/\/\S+)$/.exec(line);  // the data package's "<status text> : <url>"
    if (status) {
      var name = status[2].replace(/[?#].*$/, '').replace(/^.*\//, '');
      return 'Could not download ' + name + (status[1] ? ' (' + status[1] + ')' : '') + RETRY;
    }
    return line || 'Unknown error';
  }

  function showError(text, title) {
    var line = explain(text);
    if (failed) {
      console.error('paintdudes:', line);
      return;
    }
    failed = true;
    document.getElementById('pd-error-title').textContent = title || 'The game could not start';
    document.getElementById('pd-error-text').textContent = line;
    errorScreen.hidden = false;
    preload.hidden = true;
    console.error('paintdudes:', line);
  }

  document.getElementById('pd-error-reload').addEventListener('click', function () {
    window.location.reload();
  });

  // ---- WebGL 2, checked on a throwaway canvas before anything is downloaded.
  function hasWebGL2() {
    try {
      if (!window.WebGL2RenderingContext) return false;
      var gl = document.createElement('canvas').getContext('webgl2');
      if (!gl) return false;
      var lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();  // phones allow only a few live contexts
      return true;
    } catch (e) {
      return false;
    }
  }

  if (!hasWebGL2()) {
    showError('Paint Dudes draws with WebGL 2, which this browser does not offer here (it may be switched ' +
              'off, or the graphics driver blocked). A recent Chrome, Firefox, Edge or Safari with hardware ' +
              'acceleration on can play it.', 'This browser cannot show the game');
    return;
  }

  // ---- Download progress, from Emscripten's status lines ("Downloading data... (12/345)") and its count of
  // outstanding run dependencies (the wasm, the data package, ...).
  var dataFraction = 0;
  var dependenciesMax = 0;
  var dependenciesLeft = 0;
  var shownFraction = 0;

  function formatMB(bytes) { return (bytes / (1024 * 1024)).toFixed(1); }

  function showProgress(fraction, text) {
    shownFraction = Math.max(shownFraction, Math.min(1, fraction));  // never backwards
    root.style.setProperty('--pd-progress', shownFraction.toFixed(4));
    preload.setAttribute('aria-valuenow', String(Math.round(shownFraction * 100)));
    if (text !== undefined) statusLine.textContent = text;
  }

  function updateProgress(text) {
    var dependencies = dependenciesMax > 0 ? (dependenciesMax - dependenciesLeft) / dependenciesMax : 0;
    // The data package is most of the bytes; the wasm has no progress events of its own.
    showProgress(0.85 * dataFraction + 0.15 * dependencies, text);
  }

  function handOver() {
    // The game's first frames are on the canvas under the page's screen: fade out over them.
    showProgress(1, '');
    window.requestAnimationFrame(function () {
      window.requestAnimationFrame(function () {
        preload.classList.add('pd-gone');
        window.setTimeout(function () { preload.hidden = true; }, 400);
      });
    });
    registerServiceWorker();
  }

  // ---- The service worker: only once the game runs, so its copy of the files does not compete with the
  // first download (it revalidates against the HTTP cache and mostly gets "not modified").
  function registerServiceWorker() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('paintdudes: no offline copy (the service worker did not register):', error);
    });
  }

  var params = new URLSearchParams(window.location.search);

  var Module = {
    canvas: canvas,
    print: function () {
      console.log(Array.prototype.slice.call(arguments).join(' '));
    },
    printErr: function () {
      var line = Array.prototype.slice.call(arguments).join(' ');
      if (line) lastErrorLine = line;
      console.error(line);
    },
    setStatus: function (text) {
      if (failed) return;
      var match = /\(([\d.]+)\/([\d.]+)\)/.exec(text || '');
      if (match) {
        var loaded = parseFloat(match[1]);
        var total = parseFloat(match[2]);
        if (total > 0) dataFraction = Math.min(1, loaded / total);
        updateProgress('Downloading\u2026 ' + formatMB(loaded) + ' / ' + formatMB(total) + ' MB');
      } else if (text === 'Running...') {
        showProgress(1, '');
      } else if (!text && !started && shownFraction >= 1) {
        started = true;  // Emscripten clears the status once main() has been called
        handOver();
      } else if (text) {
        updateProgress();
      }
    },
    monitorRunDependencies: function (left) {
      dependenciesLeft = left;
      dependenciesMax = Math.max(dependenciesMax, left);
      if (!failed) updateProgress(left > 0 ? undefined : 'Starting\u2026');
    },
    // The game's start-up failure: the same line the desktop prints after "paintdudes: ".
    pdShowError: function (text) {
      showError(text);
    },
    onAbort: function (what) {
      showError(what);
    },
    onExit: function (status) {
      if (status !== 0) showError(lastErrorLine || ('The game stopped (exit status ' + status + ').'));
    },
  };
  if (params.get('test') === '1') Module.pdTestHook = true;
  window.Module = Module;

  // A download that fails before the game runs (the data package throws from its request's handler).
  window.addEventListener('error', function (event) {
    if (started) return;
    if (event.target && event.target !== window) {
      // An element that failed to load: only the game's script matters (its own handler below says so).
      return;
    }
    showError(event.message || (event.error && String(event.error)));
  }, true);
  window.addEventListener('unhandledrejection', function (event) {
    if (!started) showError(event.reason && (event.reason.message || String(event.reason)));
  });

  // The GPU reset the canvas's context: the game keeps no copy of what it uploaded, so it cannot go on.
  canvas.addEventListener('webglcontextlost', function () {
    showError('The browser reset the graphics. Reload to play on.', 'The game stopped');
  });

  updateProgress('Downloading\u2026');
  var script = document.createElement('script');
  script.src = 'paintdudes.js';
  script.async = true;
  script.onerror = function () {
    showError('Could not download paintdudes.js' + RETRY);
  };
  document.body.appendChild(script);
})();
