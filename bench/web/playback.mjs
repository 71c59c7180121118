// Plays a 30 frames a second movie with sound in headless Chromium for ten seconds and reports
// the fraction of frames shown after their time on screen was over (late), and those never shown.
//   node bench/web/playback.mjs SITE MOVIE
import path from 'node:path';
import { serveFolder, launchBrowser, openFiles, clickTreeItem, waitForInformation, byName } from '../../tests/web/browser.mjs';

const [site, movie] = process.argv.slice(2);
const server = await serveFolder(site);
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(server.url);
  await openFiles(page, movie);
  await clickTreeItem(page, path.basename(movie));
  await waitForInformation(page, 'Kind: movie');
  await (await byName(page, 'button', 'Play')).click();
  await new Promise((r) => setTimeout(r, 10000));
  await (await byName(page, 'button', 'Pause')).click();
  const { shown, late } = await page.evaluate(() => window.lanternfishPage.stats());
  const last = shown.length ? shown[shown.length - 1].index : 0;
  const due = last; // frames 1..last were due after the first
  const skipped = due - shown.length;
  console.log(`frames due: ${due}, shown: ${shown.length}, late: ${late} (${((100 * late) / Math.max(1, shown.length)).toFixed(2)} %), ` +
    `skipped: ${skipped} (${((100 * skipped) / Math.max(1, due)).toFixed(2)} %)`);
} finally {
  await browser.close();
  await server.close();
}
