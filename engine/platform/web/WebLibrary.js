// The page side of the browser platform (linked with --js-library): what C++ cannot reach through
// emscripten's own libraries. Every entry works outside a page too (node runs the unit tests), doing
// nothing where there is no window, document or storage.
mergeInto(LibraryManager.library, {
  $PDWeb: {
    analyticsKey: null,  // named by the game (pd_web_set_analytics_key)
    analyticsLimit: 500,
    // Paintings fetched after start: name -> {name, files, inFlight}; absent once arrived.
    pending: {},
    queue: [],
    fetching: false,
    failures: 0,
    // Nothing is fetched until the first level can be played (or the game asks for a painting): the
    // later paintings must not compete with the start for the player's connection.
    started: false,

    // Resumes the sound's AudioContexts. Called from the page's own gesture handlers (touchend, click,
    // keydown), where browsers allow it; nothing is prevented, the gesture still reaches the game.
    resumeAudio: function() {
      var waiting = false;
      if (typeof AL !== 'undefined' && AL.contexts) {
        for (var id in AL.contexts) {
          var context = AL.contexts[id];
          if (context && context.audioCtx && context.audioCtx.state !== 'running') {
            waiting = true;
            try { context.audioCtx.resume(); } catch (e) {}
          }
        }
      }
      return waiting;
    },

    fetchNext: function() {
      if (!PDWeb.started || PDWeb.fetching || PDWeb.queue.length === 0) return;
      var painting = PDWeb.queue[0];
      PDWeb.fetching = true;
      painting.inFlight = true;
      var dir = PDWeb.root + painting.name + '/';
      var files = painting.files.slice();
      // The description last: once it is in place, so is everything it names.
      files.sort(function(a, b) { return (a === 'painting.json') - (b === 'painting.json'); });
      var index = 0;
      var step = function() {
        if (index === files.length) {
          delete PDWeb.pending[painting.name];
          PDWeb.queue.shift();
          PDWeb.fetching = false;
          PDWeb.failures = 0;
          PDWeb.fetchNext();
          return;
        }
        var file = files[index];
        fetch(PDWeb.base + painting.name + '/' + file).then(function(response) {
          if (!response.ok) throw new Error('HTTP ' + response.status);
          return response.arrayBuffer();
        }).then(function(buffer) {
          // Written under a temporary name and renamed: a reader never sees half a file.
          var part = dir + '.' + file + '.part';
          FS.writeFile(part, new Uint8Array(buffer));
          FS.rename(part, dir + file);
          ++index;
          step();
        }).catch(function(error) {
          PDWeb.failures++;
          painting.inFlight = false;
          PDWeb.fetching = false;
          if (PDWeb.failures === 1 || PDWeb.failures % 10 === 0) {
            err('paintdudes: cannot fetch ' + PDWeb.base + painting.name + '/' + file + ' (' + error +
                '); trying again');
          }
          // Offline or a server hiccup: the game waits for this painting, so keep trying, more slowly. The
          // others go first meanwhile (the game's asking brings a wanted one back to the front).
          PDWeb.queue.push(PDWeb.queue.shift());
          setTimeout(PDWeb.fetchNext, Math.min(30000, 1000 * PDWeb.failures));
        });
      };
      step();
    },
  },

  pd_web_start_fetch__deps: ['$PDWeb', '$FS'],
  pd_web_start_fetch: function(manifestPath) {
    var manifest;
    try {
      manifest = JSON.parse(FS.readFile(UTF8ToString(manifestPath), {encoding: 'utf8'}));
    } catch (e) {
      return 0;  // nothing to fetch: every painting came with the start
    }
    PDWeb.base = manifest.base;
    PDWeb.root = manifest.root;
    manifest.paintings.forEach(function(painting) {
      var entry = {name: painting.name, files: painting.files, inFlight: false};
      PDWeb.pending[painting.name] = entry;
      PDWeb.queue.push(entry);
    });
    return manifest.paintings.length;
  },

  pd_web_begin_fetch__deps: ['$PDWeb'],
  pd_web_begin_fetch: function() {
    if (PDWeb.started) return;
    PDWeb.started = true;
    if (typeof fetch === 'function') PDWeb.fetchNext();
  },

  // Whether `path` lies in a painting folder that has not arrived. Asking about one means the game wants
  // it now: it goes to the front of the queue (after the one being fetched).
  pd_web_asset_pending__deps: ['$PDWeb'],
  pd_web_asset_pending: function(pathPtr) {
    if (!PDWeb.root) return 0;
    var path = UTF8ToString(pathPtr);
    if (path.indexOf(PDWeb.root) !== 0) return 0;
    var name = path.substring(PDWeb.root.length).split('/')[0];
    var entry = PDWeb.pending[name];
    if (!entry) return 0;
    if (!PDWeb.started) {  // wanted before the first level is up (the store's level was not preloaded)
      PDWeb.started = true;
      if (typeof fetch === 'function') setTimeout(PDWeb.fetchNext, 0);
    }
    var at = PDWeb.queue.indexOf(entry);
    if (at > 0 && !entry.inFlight) {
      var first = PDWeb.queue[0].inFlight ? 1 : 0;
      if (at > first) {
        PDWeb.queue.splice(at, 1);
        PDWeb.queue.splice(first, 0, entry);
      }
    }
    return 1;
  },

  // A download of a file of the in-memory file system: a Blob URL clicked through an <a download>, let
  // go of once the browser has taken it.
  pd_web_download__deps: ['$FS'],
  pd_web_download: function(namePtr, filePtr) {
    if (typeof document === 'undefined' || typeof Blob === 'undefined' || typeof URL === 'undefined') return 0;
    try {
      var bytes = FS.readFile(UTF8ToString(filePtr));
      var url = URL.createObjectURL(new Blob([bytes], {type: 'image/png'}));
      var link = document.createElement('a');
      link.href = url;
      link.download = UTF8ToString(namePtr);
      link.style.display = 'none';
      document.body.appendChild(link);
      link.click();
      document.body.removeChild(link);
      setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
      return 1;
    } catch (e) {
      console.warn('paintdudes: the download did not start: ' + e);
      return 0;
    }
  },

  // A folder kept in IndexedDB (emscripten's IDBFS): read back once, then written out every few seconds
  // and when the page is hidden. Writes wait for the read, which would otherwise drop what they wrote.
  pd_web_keep_folder__deps: ['$FS', '$IDBFS'],
  pd_web_keep_folder: function(folderPtr) {
    var folder = UTF8ToString(folderPtr);
    if (typeof IDBFS === 'undefined' || typeof indexedDB === 'undefined') return;
    try {
      try { FS.mkdir(folder); } catch (e) {}
      FS.mount(IDBFS, {}, folder);
    } catch (e) {
      console.warn('paintdudes: ' + folder + ' is not kept over reloads: ' + e);
      return;
    }
    var ready = false;
    var busy = false;
    var flush = function() {
      if (!ready || busy) return;
      busy = true;
      FS.syncfs(false, function(error) {
        busy = false;
        if (error) console.warn('paintdudes: ' + folder + ' was not written out: ' + error);
      });
    };
    FS.syncfs(true, function(error) {
      if (error) console.warn('paintdudes: ' + folder + ' could not be read back: ' + error);
      ready = true;
    });
    setInterval(flush, 5000);
    if (typeof document !== 'undefined') {
      document.addEventListener('visibilitychange', function() {
        if (document.visibilityState === 'hidden') flush();
      });
    }
    if (typeof window !== 'undefined') window.addEventListener('pagehide', flush);
  },

  pd_web_vibrate: function(milliseconds) {
    if (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function') {
      try { navigator.vibrate(milliseconds); } catch (e) {}
    }
  },

  pd_web_set_analytics_key__deps: ['$PDWeb'],
  pd_web_set_analytics_key: function(keyPtr) {
    PDWeb.analyticsKey = UTF8ToString(keyPtr) || null;
  },

  // One analytics line (a JSON object's text): to the console, and into the ring of the last lines kept
  // in localStorage under the game's key (a JSON array of those texts, oldest first).
  pd_web_analytics__deps: ['$PDWeb'],
  pd_web_analytics: function(linePtr) {
    var line = UTF8ToString(linePtr);
    if (typeof console !== 'undefined') console.log('analytics: ' + line);
    try {
      if (!PDWeb.analyticsKey || typeof localStorage === 'undefined' || localStorage === null) return 0;
      var ring = [];
      var stored = localStorage.getItem(PDWeb.analyticsKey);
      if (stored) {
        try { ring = JSON.parse(stored); } catch (e) { ring = []; }
        if (!Array.isArray(ring)) ring = [];
      }
      ring.push(line);
      if (ring.length > PDWeb.analyticsLimit) ring.splice(0, ring.length - PDWeb.analyticsLimit);
      localStorage.setItem(PDWeb.analyticsKey, JSON.stringify(ring));
      return 1;
    } catch (e) {
      return 0;  // storage off or full: the console still has the line
    }
  },

  pd_web_show_error: function(linePtr) {
    var line = UTF8ToString(linePtr);
    if (typeof Module.pdShowError === 'function') {
      try { Module.pdShowError(line); } catch (e) {}
    }
  },

  // The canvas's backing size over its CSS size, and the safe-area insets the page keeps in
  // --sat/--sar/--sab/--sal (CSS pixels), in backing pixels: out[0] scale, out[1..4] top right bottom left.
  pd_web_read_layout: function(canvasSelector, out) {
    var scale = (typeof devicePixelRatio === 'number' && devicePixelRatio > 0) ? devicePixelRatio : 1;
    var insets = [0, 0, 0, 0];
    if (typeof document !== 'undefined') {
      var canvas = document.querySelector(UTF8ToString(canvasSelector));
      if (canvas && canvas.clientWidth > 0) scale = canvas.width / canvas.clientWidth;
      var style = getComputedStyle(document.documentElement);
      ['--sat', '--sar', '--sab', '--sal'].forEach(function(name, i) {
        var value = parseFloat(style.getPropertyValue(name));
        insets[i] = isFinite(value) && value > 0 ? value : 0;
      });
    }
    HEAPF32[(out >> 2)] = scale;
    for (var i = 0; i < 4; ++i) HEAPF32[(out >> 2) + 1 + i] = insets[i] * scale;
  },

  // Focus from the page's visibility; the sound unlock on the first gestures; no long-press menu on the
  // canvas.
  pd_web_watch_page__deps: ['$PDWeb'],
  pd_web_watch_page: function(canvasSelector) {
    if (typeof document === 'undefined') return;
    var report = function() { _pd_web_visibility_changed(document.visibilityState === 'visible' ? 1 : 0); };
    document.addEventListener('visibilitychange', report);
    window.addEventListener('pagehide', function() { _pd_web_visibility_changed(0); });
    window.addEventListener('pageshow', report);
    var unlock = function() {
      if (!PDWeb.resumeAudio()) {
        ['touchend', 'click', 'keydown'].forEach(function(type) {
          document.removeEventListener(type, unlock, true);
        });
      }
    };
    ['touchend', 'click', 'keydown'].forEach(function(type) {
      document.addEventListener(type, unlock, {capture: true, passive: true});
    });
    var canvas = document.querySelector(UTF8ToString(canvasSelector));
    if (canvas) {
      canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    }
  },
});
