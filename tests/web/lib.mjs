// What the browser end-to-end test and the budget bench share: a static server for the built site, Debian's
// chromium through playwright-core, the test hook's state, touches that play a level, and a PNG's colours.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.PD_CHROMIUM || '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.wav': 'audio/wav',
  '.ogg': 'audio/ogg',
  '.ktx': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves `root` on 127.0.0.1 (a port of the system's choosing; the origin counts as secure, so the
// service worker registers). `onRequest(urlPath, bytes)` sees what every answered request sent.
export async function serveSite(root, onRequest = () => {}) {
  const rootAbs = path.resolve(root);
  const server = http.createServer((req, res) => {
    let urlPath = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (urlPath.endsWith('/')) urlPath += 'index.html';
    const file = path.resolve(rootAbs, '.' + urlPath);
    if (!file.startsWith(rootAbs + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const type = TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream';
      // No HTTP caching: what a reload finds comes from the network or from the service worker.
      res.writeHead(200, { 'Content-Type': type, 'Content-Length': body.length, 'Cache-Control': 'no-store' });
      res.end(body);
      onRequest(urlPath, body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, close: () => new Promise((resolve) => server.close(resolve)) };
}

export async function launchBrowser({ extraArgs = [] } = {}) {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    // WebGL 2 through SwiftShader on machines without a GPU; no sandbox as root (CI runs as root).
    args: ['--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--use-angle=swiftshader', '--no-sandbox',
      ...extraArgs],
  });
}

// The same browser with a profile on disk in `dir` (what installing needs), as a context.
export async function launchPersistentBrowser(dir) {
  return chromium.launchPersistentContext(dir, {
    executablePath: CHROMIUM,
    headless: true,
    args: ['--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--use-angle=swiftshader', '--no-sandbox'],
  });
}

// A phone: 390 x 844 CSS pixels at 3 device pixels each, touch, mobile viewport rules.
export const PHONE = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
  userAgent:
    'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36',
};

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The hook's state, or null while the hook is not there yet (the page is still loading the program).
export async function hookState(page) {
  return page.evaluate(() => (window.pdTest && typeof window.pdTest.state === 'function' ? window.pdTest.state() : null));
}

// Waits for `predicate(state)`; the error names what was awaited and the last state seen.
export async function waitForState(page, what, predicate, timeoutMs) {
  const end = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < end) {
    try {
      last = await hookState(page);
    } catch (e) {
      // A navigation in flight destroys the context the evaluation ran in: ask again.
      if (!/context was destroyed|navigat/i.test(String(e))) throw e;
    }
    if (last && predicate(last)) return last;
    await sleep(50);
  }
  throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}; last state: ${JSON.stringify(last)}`);
}

// Touches one CSS-pixel point of the canvas (relative to its top left) with a real touch event.
export async function tapCanvas(page, point) {
  const box = await page.locator('#canvas').boundingBox();
  if (!box) throw new Error('the canvas has no box (not displayed)');
  await page.touchscreen.tap(box.x + point.x, box.y + point.y);
}

// Plays the current level with touches at the points the hook offers until it is won, then taps the
// next button and waits for the next level. Returns the level that was won. Throws a StuckError when the
// hook offers nothing to tap for `stuckMs` while the level is not won (no dude stands on a region of its
// own colour: the hook offers only those).
export class StuckError extends Error {}

export async function winLevel(page, timeoutMs = 120000, stuckMs = 30000) {
  const start = await waitForState(page, 'the game scene', (s) => s.scene === 'game', 60000);
  const level = start.level;
  const end = Date.now() + timeoutMs;
  let taps = 0;
  let lastOffer = Date.now();
  while (Date.now() < end) {
    const state = await hookState(page);
    if (!state) throw new Error(`the test hook went away while playing level ${level}`);
    if (state.level !== level) break;  // won: the store counts the next level from the win on
    const points = await page.evaluate(() => window.pdTest.taps());
    if (points.length > 0) {
      await tapCanvas(page, points[0]);
      taps++;
      lastOffer = Date.now();
    } else if (!state.won && Date.now() - lastOffer > stuckMs) {
      throw new StuckError(`level ${level}: nothing offered to tap for ${stuckMs / 1000} s at ${state.painted} of ` +
        `${state.total} painted (${taps} taps so far)`);
    }
    // A tap starts a walk or a paint that takes a moment: let it land before asking again.
    await sleep(state.won ? 400 : 150);
  }
  // The next level is on when its painting is: nothing painted yet.
  await waitForState(page, `level ${level + 1} after winning level ${level} (${taps} taps)`,
    (s) => s.scene === 'game' && s.level === level + 1 && !s.won && s.painted === 0 && s.total > 0,
    Math.max(10000, end - Date.now()));
  return level;
}

// Decodes an 8-bit RGB or RGBA, non-interlaced PNG (what Chromium's screenshots are) into its pixels.
export function decodePng(buffer) {
  const signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
  if (!buffer.subarray(0, 8).equals(signature)) throw new Error('not a PNG');
  let offset = 8;
  let width = 0, height = 0, colorType = 0;
  const idat = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('latin1', offset + 4, offset + 8);
    const data = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const bitDepth = data[8];
      colorType = data[9];
      if (bitDepth !== 8 || (colorType !== 2 && colorType !== 6) || data[12] !== 0) {
        throw new Error(`unsupported PNG (bit depth ${bitDepth}, colour type ${colorType}, interlace ${data[12]})`);
      }
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      break;
    }
    offset += 12 + length;
  }
  const channels = colorType === 6 ? 4 : 3;
  const stride = width * channels;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up[i];
      const c = i >= channels ? up[i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`bad PNG filter ${filter} on line ${y}`);
      out[i] = (line[i] + predictor) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

// How many different RGB colours the picture has.
export function distinctColours({ width, height, channels, pixels }) {
  const seen = new Set();
  for (let i = 0; i < width * height; i++) {
    const o = i * channels;
    seen.add((pixels[o] << 16) | (pixels[o + 1] << 8) | pixels[o + 2]);
  }
  return seen.size;
}

// The files of emscripten's preloaded package as its loader lists them in the program's JS:
// [{filename, start, end}] (byte ranges of the .data file).
export function packageFiles(programJs) {
  const files = [];
  const re = /"filename":\s*"([^"]+)",\s*"start":\s*(\d+),\s*"end":\s*(\d+)/g;
  let m;
  while ((m = re.exec(programJs))) files.push({ filename: m[1], start: Number(m[2]), end: Number(m[3]) });
  return files;
}
