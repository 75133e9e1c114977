// The browser build end to end, in Debian's headless chromium on a phone-sized touch screen:
// loading, playing level 1 with touches, the store across a reload, an offline reload through the service
// worker, a picture on the canvas, a broken asset's one-line error, damaged stored values, installability.
// Usage: node e2e.mjs [SITE_DIR]   (default: build/web/site of the checkout). Exit status 1 on any failure.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  serveSite, launchBrowser, launchPersistentBrowser, PHONE, sleep, hookState, waitForState, winLevel, tapCanvas, decodePng,
  distinctColours, packageFiles,
} from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const siteDir = path.resolve(process.argv[2] || path.join(here, '../../build/web/site'));
if (!fs.existsSync(path.join(siteDir, 'index.html'))) {
  console.error(`e2e: no site at ${siteDir} (build the web preset first)`);
  process.exit(1);
}

const STORE_PREFIX = 'paintdudes.';
const ANALYTICS_KEY = 'paintdudes.analytics';
// The config whose copy in the preloaded package is broken for the error step; the game reads it at start.
const BROKEN_CONFIG = '/assets/configs/DudesConfig.json';

let failures = 0;
let passes = 0;
const consoleLines = [];

async function step(name, body) {
  const started = Date.now();
  process.stdout.write(`e2e: ${name} ... `);
  try {
    const note = await body();
    passes++;
    console.log(`ok (${((Date.now() - started) / 1000).toFixed(1)} s)${note ? ': ' + note : ''}`);
    return true;
  } catch (e) {
    failures++;
    console.log(`FAILED (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    console.log(`    ${String(e && e.stack ? e.stack : e).split('\n').join('\n    ')}`);
    if (consoleLines.length) {
      console.log('    the page\'s last console lines:');
      for (const line of consoleLines.slice(-25)) console.log(`      ${line}`);
    }
    return false;
  }
}

function expect(condition, message) {
  if (!condition) throw new Error(message);
}

function watchConsole(page, label) {
  page.on('console', (m) => consoleLines.push(`[${label} ${m.type()}] ${m.text()}`));
  page.on('pageerror', (e) => consoleLines.push(`[${label} pageerror] ${e.message}`));
}

// Records, from the first script of every document on, each scene the hook reports (one per change), so a
// loading screen that lasts a few frames is still seen.
const RECORD_SCENES = () => {
  window.__pdScenes = [];
  const poll = () => {
    try {
      if (window.pdTest && typeof window.pdTest.state === 'function') {
        const s = window.pdTest.state();
        const last = window.__pdScenes[window.__pdScenes.length - 1];
        if (!last || last.scene !== s.scene) window.__pdScenes.push({ scene: s.scene, frame: s.frame, at: performance.now() });
      }
    } catch (e) { /* the hook is not ready yet */ }
    requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
};

// Any element on the page that is visible and tells of loading progress (the page's own bar).
const VISIBLE_PROGRESS = () => {
  const visible = (el) => {
    const r = el.getBoundingClientRect();
    const st = getComputedStyle(el);
    return r.width > 0 && r.height > 0 && st.visibility !== 'hidden' && st.display !== 'none' && Number(st.opacity) > 0;
  };
  return [...document.querySelectorAll('progress, [role="progressbar"], [id*="progress" i], [class*="progress" i]')]
    .filter(visible).map((el) => el.id || el.className || el.tagName);
};

// Taps where the hook says until one more region than `painted` is painted.
async function paintOne(page, painted, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const s = await hookState(page);
    if (s.painted > painted) return;
    const points = await page.evaluate(() => window.pdTest.taps());
    if (points.length > 0) await tapCanvas(page, points[0]);
    await sleep(150);
  }
  throw new Error(`no region got painted in ${timeoutMs} ms of tapping; last state ${JSON.stringify(await hookState(page))}`);
}

const storeEntries = (page) => page.evaluate((prefix) => {
  const out = {};
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (key.startsWith(prefix)) out[key] = localStorage.getItem(key);
  }
  return out;
}, STORE_PREFIX);

const browser = await launchBrowser();
const served = [];
const server = await serveSite(siteDir, (p) => served.push(p));
const url = `${server.origin}/?test=1`;

try {
  // ---- One player's context: the first visit, a won level, a reload, an offline reload.
  const context = await browser.newContext(PHONE);
  await context.addInitScript(RECORD_SCENES);
  const page = await context.newPage();
  watchConsole(page, 'game');

  let ok = await step('the page loads and its progress bar hands over to the game\'s loading screen', async () => {
    const response = await page.goto(url, { waitUntil: 'load', timeout: 60000 });
    expect(response && response.ok(), `index.html answered ${response && response.status()}`);
    await waitForState(page, 'the test hook and a first frame', (s) => s.frame > 0, 60000);
    const scenes = await page.evaluate(() => window.__pdScenes.map((s) => s.scene));
    expect(scenes[0] === 'loading', `the first scene seen was ${JSON.stringify(scenes[0])}, not the loading screen (${scenes})`);
    await waitForState(page, 'the game scene', (s) => s.scene === 'game', 60000);
    // The page's bar fades out over the game's first frames.
    let bars = [];
    for (let i = 0; i < 50; i++) {
      bars = await page.evaluate(VISIBLE_PROGRESS);
      if (bars.length === 0) break;
      await sleep(100);
    }
    expect(bars.length === 0, `the page's progress bar is still shown over the game: ${bars.join(', ')}`);
    const seen = await page.evaluate(() => window.__pdScenes.map((s) => `${s.scene}@${s.frame}`));
    return `scenes ${seen.join(' -> ')}`;
  });

  if (ok) {
    ok = await step('level 1 is won with touches on the dudes and the next button', async () => {
      const s = await hookState(page);
      expect(s.level === 1, `a first visit starts at level ${s.level}, not 1`);
      expect(s.total > 0 && s.painted === 0, `a new level has ${s.painted} of ${s.total} painted`);
      await winLevel(page);
      return `now at level ${(await hookState(page)).level}`;
    });
  }

  if (ok) {
    ok = await step('a reload shows level 2 (the store is kept in localStorage)', async () => {
      const kept = await storeEntries(page);
      expect(Object.keys(kept).length > 0, 'nothing is stored under "paintdudes." keys after a won level');
      let ring = [];
      try { ring = JSON.parse(kept[ANALYTICS_KEY] || '[]'); } catch (e) { ring = null; }
      expect(Array.isArray(ring) && ring.length > 0, `no analytics lines under "${ANALYTICS_KEY}" after a won level`);
      await page.reload({ waitUntil: 'load' });
      const s = await waitForState(page, 'the game scene after the reload', (st) => st.scene === 'game', 60000);
      expect(s.level === 2, `after the reload the game shows level ${s.level}, not 2`);
      return `${Object.keys(kept).length} stored keys`;
    });
  }

  if (ok) {
    await step('an offline reload still plays (the service worker serves the site)', async () => {
      await page.evaluate(() => navigator.serviceWorker.ready);
      if (!(await page.evaluate(() => !!navigator.serviceWorker.controller))) {
        // The worker installed during this visit controls the next one.
        await page.reload({ waitUntil: 'load' });
        await waitForState(page, 'the game scene', (st) => st.scene === 'game', 60000);
      }
      expect(await page.evaluate(() => !!navigator.serviceWorker.controller), 'no service worker controls the page');
      await context.setOffline(true);
      try {
        await page.reload({ waitUntil: 'load' });
        const s = await waitForState(page, 'the game scene offline', (st) => st.scene === 'game', 60000);
        expect(s.level === 2, `offline the game shows level ${s.level}, not 2`);
        // Still plays: touches paint a region (the taps come once the dudes are out).
        await paintOne(page, s.painted);
      } finally {
        await context.setOffline(false);
      }
      return `served by the service worker at level ${(await hookState(page)).level}`;
    });

    await step('the canvas shows a picture (not one flat colour)', async () => {
      await waitForState(page, 'the game scene', (st) => st.scene === 'game', 60000);
      await sleep(500);
      const png = await page.locator('#canvas').screenshot();
      const picture = decodePng(png);
      const colours = distinctColours(picture);
      expect(colours > 64, `the canvas screenshot (${picture.width}x${picture.height}) has only ${colours} colours`);
      return `${picture.width}x${picture.height} px, ${colours} colours`;
    });
  }

  // What the store holds after a won level, to damage in the next steps.
  const stored = ok ? await storeEntries(page) : {};
  await context.close();

  // ---- A broken config in the preloaded package: the one-line error is on the page, the game does not start.
  await step('a broken config in the package shows the one-line error on the page', async () => {
    const programJs = fs.readFileSync(path.join(siteDir, 'paintdudes.js'), 'utf8');
    const entry = packageFiles(programJs).find((f) => f.filename === BROKEN_CONFIG);
    expect(entry, `${BROKEN_CONFIG} is not in the preloaded package's list in paintdudes.js`);
    const ctx = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
    const p = await ctx.newPage();
    watchConsole(p, 'broken');
    await p.route('**/paintdudes.data', async (route) => {
      const data = Buffer.from(fs.readFileSync(path.join(siteDir, 'paintdudes.data')));
      // Same length, so the package's byte ranges still hold: JSON cut off in its first object.
      const broken = Buffer.alloc(entry.end - entry.start, 0x20);
      broken.write('{"broken": ');
      broken.copy(data, entry.start);
      await route.fulfill({ status: 200, contentType: 'application/octet-stream', body: data });
    });
    await p.goto(url, { waitUntil: 'load' });
    const name = path.basename(BROKEN_CONFIG);
    const handle = await p.waitForFunction((n) => {
      const text = document.body.innerText || '';
      return text.split('\n').find((line) => line.includes(n)) || null;
    }, name, { timeout: 60000, polling: 100 });
    const line = await handle.jsonValue();
    const shown = await p.evaluate((n) => {
      // The element that holds the line is visible.
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let t = walker.nextNode(); t; t = walker.nextNode()) {
        if (t.textContent.includes(n)) {
          const r = t.parentElement.getBoundingClientRect();
          const st = getComputedStyle(t.parentElement);
          return r.width > 0 && r.height > 0 && st.visibility !== 'hidden';
        }
      }
      return false;
    }, name);
    expect(shown, `the error line is in the page but not shown: ${line}`);
    const s = await hookState(p);
    expect(!s || s.scene !== 'game', 'the game scene came up with a broken config');
    await ctx.close();
    return JSON.stringify(line.trim());
  });

  // ---- Damaged stored values: kept aside, and the game starts.
  await step('damaged values in localStorage are kept aside and the game starts', async () => {
    const keys = Object.keys(stored).filter((k) => k !== ANALYTICS_KEY);
    expect(keys.length > 0, 'no stored values to damage (the earlier steps did not store any)');
    const damaged = Object.fromEntries(keys.map((k, i) => [k, `\u0001damaged-${i}{"`]));
    const ctx = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
    // Written before the page's first script, on the first document only.
    await ctx.addInitScript((values) => {
      if (sessionStorage.getItem('pd-e2e-damaged')) return;
      sessionStorage.setItem('pd-e2e-damaged', '1');
      for (const [k, v] of Object.entries(values)) localStorage.setItem(k, v);
    }, damaged);
    const p = await ctx.newPage();
    watchConsole(p, 'damaged');
    await p.goto(url, { waitUntil: 'load' });
    const s = await waitForState(p, 'the game scene with a damaged store', (st) => st.scene === 'game', 60000);
    expect(s.level >= 1, `level ${s.level}`);
    const after = await p.evaluate(() => {
      const all = {};
      for (let i = 0; i < localStorage.length; i++) all[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
      return all;
    });
    // Each damaged text survives under a key of its own (not where the game goes on writing).
    const lost = Object.entries(damaged).filter(([key, v]) =>
      !Object.entries(after).some(([k, a]) => k !== key && a.includes(v.slice(1, -2))));
    expect(lost.length === 0, `damaged values were not kept aside: ${JSON.stringify(lost.map(([k]) => k))}`);
    await ctx.close();
    return `${keys.length} damaged keys; the game started at level ${s.level}`;
  });

  // ---- Installable: Chromium's own check of the manifest, its icons and the service worker. Only a
  // profile on disk can install (a fresh context is incognito, which the check refuses as such).
  await step('Chromium finds the site installable (manifest, icons, service worker)', async () => {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pd-e2e-profile-'));
    const ctx = await launchPersistentBrowser(profile);
    try {
      const p = ctx.pages()[0] || (await ctx.newPage());
      watchConsole(p, 'install');
      await p.goto(`${server.origin}/`, { waitUntil: 'load' });
      await p.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      const cdp = await ctx.newCDPSession(p);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      expect(installabilityErrors.length === 0, `installability errors: ${JSON.stringify(installabilityErrors)}`);
      const manifest = await cdp.send('Page.getAppManifest');
      expect(manifest.errors.length === 0, `manifest errors: ${JSON.stringify(manifest.errors)}`);
    } finally {
      await ctx.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  });
} finally {
  await browser.close();
  await server.close();
}

console.log(`e2e: ${passes} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
