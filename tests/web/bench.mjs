// The browser build's budgets, measured in Debian's headless chromium on a phone-sized touch screen:
// bytes the browser fetches (gzip -9) before the first level can be played, the time to the loading
// screen's first frame and to the first playable frame, and the memory after 2 and after N won levels.
// Usage: node bench.mjs [--site DIR] [--runs N] [--levels N] [--net none|4g|3g]
// Prints a table; a measure over its goal is marked, the exit status is 0 either way (it measures).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { serveSite, launchBrowser, PHONE, waitForState, winLevel, hookState, StuckError } from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = { site: path.join(here, '../../build/web/site'), runs: 3, levels: 20, net: 'none' };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options) || process.argv[i + 1] === undefined) {
    console.error(`bench-web: unknown option ${process.argv[i]} (known: --site DIR, --runs N, --levels N, --net none|4g|3g)`);
    process.exit(2);
  }
  options[key] = typeof options[key] === 'number' ? Number(process.argv[i + 1]) : process.argv[i + 1];
}
const siteDir = path.resolve(options.site);
if (!fs.existsSync(path.join(siteDir, 'index.html'))) {
  console.error(`bench-web: no site at ${siteDir} (build the web preset first)`);
  process.exit(1);
}
// Network shapes (Chromium's DevTools presets): bytes per second down/up and the round trip.
const NETWORKS = {
  none: null,
  '4g': { latency: 60, downloadThroughput: (9 * 1024 * 1024) / 8, uploadThroughput: (1.5 * 1024 * 1024) / 8 },
  '3g': { latency: 150, downloadThroughput: (1.6 * 1024 * 1024) / 8, uploadThroughput: (750 * 1024) / 8 },
};
if (!(options.net in NETWORKS)) {
  console.error(`bench-web: --net is one of ${Object.keys(NETWORKS).join(', ')}`);
  process.exit(2);
}

const MiB = 1024 * 1024;
const gzipSize = (body) => zlib.gzipSync(body, { level: 9 }).length;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Times, in ms after navigation start, of the first frame of each scene (the hook polled every frame).
const RECORD_FIRST_FRAMES = () => {
  window.__pdFirst = {};
  const poll = () => {
    try {
      if (window.pdTest && typeof window.pdTest.state === 'function') {
        const s = window.pdTest.state();
        if (s.frame > 0 && !(s.scene in window.__pdFirst)) window.__pdFirst[s.scene] = performance.now();
      }
    } catch (e) { /* not ready yet */ }
    if (!('game' in window.__pdFirst)) requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
};

// The wasm memory in bytes: the hook's figure if it gives one, else the heap view emscripten leaves on Module.
const MEMORY = () => {
  if (typeof window.gc === 'function') window.gc();
  const s = window.pdTest.state();
  const wasm = typeof s.memory === 'number' ? s.memory
    : window.Module && window.Module.HEAPU8 ? window.Module.HEAPU8.length : NaN;
  const js = performance.memory ? performance.memory.usedJSHeapSize : NaN;
  return { wasm, js };
};

// Keeps the largest wasm memory and JS heap seen, sampled every 250 ms (no forced collection: what the
// page really holds at its worst, garbage included, as a phone's browser would count it).
const RECORD_PEAK_MEMORY = () => {
  window.__pdPeak = { wasm: 0, js: 0, both: 0, samples: 0 };
  setInterval(() => {
    let wasm = NaN;
    try {
      const s = window.pdTest && typeof window.pdTest.state === 'function' ? window.pdTest.state() : {};
      wasm = typeof s.memory === 'number' ? s.memory
        : window.Module && window.Module.HEAPU8 ? window.Module.HEAPU8.length : NaN;
    } catch (e) { /* not ready yet */ }
    const js = performance.memory ? performance.memory.usedJSHeapSize : NaN;
    if (!Number.isFinite(wasm) || !Number.isFinite(js)) return;
    const p = window.__pdPeak;
    p.wasm = Math.max(p.wasm, wasm);
    p.js = Math.max(p.js, js);
    p.both = Math.max(p.both, wasm + js);
    p.samples++;
  }, 250);
};

const browser = await launchBrowser({ extraArgs: ['--enable-precise-memory-info', '--js-flags=--expose-gc'] });
const fetched = new Map();  // per cold load: path -> gzip -9 size
const server = await serveSite(siteDir, (p, body) => fetched.set(p, gzipSize(body)));
const url = `${server.origin}/?test=1`;

async function newPhonePage(context) {
  const page = await context.newPage();
  if (NETWORKS[options.net]) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, ...NETWORKS[options.net] });
  }
  return page;
}

const rows = [];
try {
  // ---- Cold loads without the service worker (its precache of the whole site is not what the first
  // level waits for): what is fetched and when the frames come.
  const loads = [];
  for (let run = 0; run < options.runs; run++) {
    const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
    await context.addInitScript(RECORD_FIRST_FRAMES);
    const page = await newPhonePage(context);
    fetched.clear();
    await page.goto(url, { waitUntil: 'commit' });
    await waitForState(page, 'the first playable frame', (s) => s.scene === 'game' && s.frame > 0, 120000);
    const first = await page.evaluate(() => window.__pdFirst);
    const bytes = [...fetched.values()].reduce((a, b) => a + b, 0);
    // The paintings fetched after the start (plain files beside the package) that had come by then.
    const later = [...fetched.entries()].filter(([p]) => p.startsWith('/assets/')).reduce((a, [, b]) => a + b, 0);
    loads.push({ loading: first.loading ?? NaN, game: first.game, bytes, later, files: fetched.size });
    await context.close();
  }
  const siteGzip = (function walk(dir) {
    return fs.readdirSync(dir, { withFileTypes: true }).reduce((sum, e) => {
      const p = path.join(dir, e.name);
      return sum + (e.isDirectory() ? walk(p) : gzipSize(fs.readFileSync(p)));
    }, 0);
  })(siteDir);
  const bytes = median(loads.map((l) => l.bytes));
  const later = median(loads.map((l) => l.later));
  rows.push(['fetched before the first level is playable (gzip -9)', `${(bytes / MiB).toFixed(2)} MiB in ${loads[0].files} files`,
    '<= 2.5 MiB', bytes <= 2.5 * MiB]);
  rows.push(['  of which later paintings, fetched after the start', `${(later / MiB).toFixed(2)} MiB`, '', null]);
  rows.push(['  the whole site, as the service worker precaches it (gzip -9)', `${(siteGzip / MiB).toFixed(2)} MiB`, '', null]);
  const loading = median(loads.map((l) => l.loading));
  rows.push([`first frame of the loading screen (median of ${options.runs})`, `${(loading / 1000).toFixed(2)} s`, '<= 1.5 s',
    loading <= 1500]);
  const game = median(loads.map((l) => l.game));
  rows.push([`first playable frame (median of ${options.runs})`, `${(game / 1000).toFixed(2)} s`, '<= 3 s', game <= 3000]);

  // ---- Memory over a run of won levels.
  const context = await browser.newContext(PHONE);
  const page = await newPhonePage(context);
  await page.goto(url, { waitUntil: 'load' });
  await page.evaluate(RECORD_PEAK_MEMORY);
  let afterTwo = null;
  let won = 0;
  let stuck = '';
  const started = Date.now();
  while (won < options.levels) {
    try {
      await winLevel(page, 300000);
    } catch (e) {
      if (!(e instanceof StuckError)) throw e;
      stuck = e.message;
      break;
    }
    won++;
    if (won === 2) afterTwo = await page.evaluate(MEMORY);
    process.stderr.write(`bench-web: ${won} levels won (${((Date.now() - started) / 1000).toFixed(0)} s)\n`);
  }
  const peak = await page.evaluate(() => window.__pdPeak);
  const afterN = await page.evaluate(MEMORY);
  const level = (await hookState(page)).level;
  await context.close();
  if (!afterTwo) {
    rows.push(['memory after 2 won levels', `not measured: ${stuck}`, '', false]);
  } else {
    const growth = (a, b) => (b - a) / a;
    const fmt = (m) => `wasm ${(m.wasm / MiB).toFixed(1)} MiB, JS heap ${(m.js / MiB).toFixed(1)} MiB`;
    rows.push(['memory after 2 won levels', fmt(afterTwo), '', null]);
    const total = (m) => m.wasm + m.js;
    const g = growth(total(afterTwo), total(afterN));
    rows.push([`memory after ${won} won levels (now at level ${level})`, `${fmt(afterN)} (${(g * 100).toFixed(1)} %)`,
      'within 10 % of after 2', Math.abs(g) <= 0.1]);
  }
  if (!peak || peak.samples === 0) {
    rows.push(['peak memory over the won levels', 'not measured: no wasm memory or JS heap figure', '', false]);
  } else {
    // The phone's budget is the whole app's; here the page's own share: its wasm memory and JS heap.
    rows.push([`peak memory over ${won} won levels (every 250 ms; wasm memory only grows)`,
      `wasm ${(peak.wasm / MiB).toFixed(1)} MiB, JS heap ${(peak.js / MiB).toFixed(1)} MiB, together ${(peak.both / MiB).toFixed(1)} MiB`,
      '<= 150 MiB together', peak.both <= 150 * MiB]);
  }
  if (stuck) rows.push([`  the run stopped after ${won} won levels`, stuck, '', false]);
} finally {
  await browser.close();
  await server.close();
}

const widths = [0, 1, 2].map((i) => Math.max(...rows.map((r) => String(r[i]).length), 8));
console.log(`browser budgets (headless chromium, ${PHONE.viewport.width}x${PHONE.viewport.height} @${PHONE.deviceScaleFactor}x, network: ${options.net})`);
for (const [what, value, goal, within] of rows) {
  const mark = within === null ? '' : within ? 'ok' : 'OVER';
  console.log(`  ${what.padEnd(widths[0])}  ${value.padEnd(widths[1])}  ${goal.padEnd(widths[2])}  ${mark}`);
}
