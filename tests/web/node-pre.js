// Runs before each unit test program under node. Every emscripten program's getpid() is 42, and with
// NODERAWFS their temp files land in the host's /tmp, so the test folders named after the pid would be
// shared by the programs ctest runs side by side: each program gets a temp folder of its own instead.
(function () {
  var fs = require('fs');
  var os = require('os');
  var path = require('path');
  var dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pd-webtest-'));
  process.on('exit', function () {
    fs.rmSync(dir, { recursive: true, force: true });
  });
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    // ENV exists only in programs that read their environment (the rest have no temp folder to find).
    if (typeof ENV !== 'undefined') ENV['TMPDIR'] = dir;
  });
})();
