// The gallery in the browser build, in Debian's headless chromium: a won level's picture is kept under
// /data/gallery and is still there after a reload (the folder lives in IndexedDB), and Save's download
// hands the picture's bytes to the browser as a file.
// Usage: node gallery.mjs [SITE_DIR]   (default: build/web/site of the checkout). Exit status 1 on any failure.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveSite, launchBrowser, PHONE, sleep, waitForState, winLevel } from './lib.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const siteDir = path.resolve(process.argv[2] || path.join(here, '../../build/web/site'));
const GALLERY = '/data/gallery';

const listGallery = (page) =>
  page.evaluate((dir) => {
    try {
      return FS.readdir(dir).filter((name) => name.endsWith('.png'));
    } catch (e) {
      return null;
    }
  }, GALLERY);

const browser = await launchBrowser();
const server = await serveSite(siteDir);
let failed = false;
try {
  const context = await browser.newContext({ ...PHONE, acceptDownloads: true });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`[pageerror] ${e.message}`));
  await page.goto(`${server.origin}/?test=1`, { waitUntil: 'load', timeout: 60000 });
  await waitForState(page, 'the game scene', (s) => s.scene === 'game', 60000);
  const before = await listGallery(page);
  console.log(`gallery: at the start ${JSON.stringify(before)}`);

  await winLevel(page);
  let kept = null;
  for (let i = 0; i < 100 && !(kept && kept.length > 0); i++) {
    await sleep(100);
    kept = await listGallery(page);
  }
  console.log(`gallery: after a win ${JSON.stringify(kept)}`);
  if (!kept || kept.length !== 1) throw new Error('the won level\'s picture is not in the gallery folder');

  // Save's download: the page's own function, given the kept file.
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 10000 }),
    page.evaluate(([dir, name]) => {
      const utf8 = (text) => {
        const size = lengthBytesUTF8(text) + 1;
        const ptr = _malloc(size);
        stringToUTF8(text, ptr, size);
        return ptr;
      };
      return _pd_web_download(utf8('paintdudes-test.png'), utf8(`${dir}/${name}`));
    }, [GALLERY, kept[0]]),
  ]);
  const saved = await download.path();
  const bytes = fs.readFileSync(saved);
  const original = Buffer.from(
    await page.evaluate(([dir, name]) => Array.from(FS.readFile(`${dir}/${name}`)), [GALLERY, kept[0]]));
  console.log(`gallery: download "${download.suggestedFilename()}", ${bytes.length} bytes`);
  if (download.suggestedFilename() !== 'paintdudes-test.png' || !bytes.equals(original)) {
    throw new Error('the download is not the kept picture');
  }

  // Written out to IndexedDB within a few seconds; a reload reads it back.
  await sleep(6000);
  await page.reload({ waitUntil: 'load', timeout: 60000 });
  await waitForState(page, 'the game scene after the reload', (s) => s.scene === 'game', 60000);
  let after = null;
  for (let i = 0; i < 50 && !(after && after.length > 0); i++) {
    await sleep(100);
    after = await listGallery(page);
  }
  console.log(`gallery: after the reload ${JSON.stringify(after)}`);
  if (JSON.stringify(after) !== JSON.stringify(kept)) throw new Error('the gallery did not survive the reload');
  console.log('gallery: ok');
} catch (e) {
  failed = true;
  console.log(`gallery: FAILED: ${e && e.stack ? e.stack : e}`);
} finally {
  await browser.close();
  await server.close();
}
process.exit(failed ? 1 : 0);
