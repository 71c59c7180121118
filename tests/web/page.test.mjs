// The web page in headless Chromium: the sample disc image opened through "Open files" and
// browsed in "Files", a cel drawn and saved exactly as the command line converts it, an animation
// and a movie played at their rates with the movie's sound reaching Web Audio, a damaged file
// reported while the page goes on working, the screenshot for the README, and a BIG archive inside
// a disc image browsed as a folder.
//   SITE=folder FIXTURES=folder CLI=lanternfish-cli [SCREENSHOT=file.png] node --test page.test.mjs
// FIXTURES holds sample/disc/sample.iso (make-sample) and the files of make-web-fixtures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import {
  serveFolder, launchBrowser, byName, information, waitForInformation, openFiles, clickTreeItem,
} from './browser.mjs';

const site = process.env.SITE;
const fixtures = process.env.FIXTURES;
const cli = process.env.CLI;
const disc = path.join(fixtures, 'sample/disc/sample.iso');
const scratch = mkdtempSync(path.join(tmpdir(), 'lanternfish-page-'));
let server;
let browser;
let page;

// The RGBA pixels of a PNG file as the browser decodes it.
async function pngPixels(file) {
  const data = readFileSync(file).toString('base64');
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { premultiplyAlpha: 'default', colorSpaceConversion: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, height: bitmap.height,
      pixels: Array.from(context.getImageData(0, 0, bitmap.width, bitmap.height).data) };
  }, data);
}

async function canvasPixels() {
  return page.$eval('::-p-aria([name="Picture"])', (canvas) => ({
    width: canvas.width,
    height: canvas.height,
    pixels: Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data),
  }));
}

async function frameNumber() {
  const line = (await information(page)).find((l) => l.startsWith('Frame: '));
  return Number(line.split(' ')[1]);
}

function messages() {
  return page.$eval('::-p-aria([name="Messages"][role="region"])', (e) => e.textContent);
}

before(async () => {
  server = await serveFolder(site);
  browser = await launchBrowser();
  page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(server.url);
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: scratch });
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

test('every control carries the name a screen reader announces', async () => {
  for (const [role, name] of [
    ['tree', 'Files'], ['image', 'Picture'], ['button', 'Play'], ['button', 'Pause'],
    ['button', 'Step'], ['button', 'Back'], ['button', 'Mute'], ['button', 'Save PNG'],
    ['button', 'Save WAV'], ['slider', 'Position'], ['region', 'Information'], ['region', 'Messages'],
  ]) {
    assert.ok(await byName(page, role, name), `${role} "${name}"`);
  }
  // The ARIA query does not reach file inputs: their names come from the accessibility tree.
  const session = await page.createCDPSession();
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  const named = nodes.filter((n) => n.role?.value === 'button').map((n) => n.name?.value);
  assert.ok(named.includes('Open files') && named.includes('Open folder'), named.join(', '));
});

test('the sample disc opens as a folder and its files show', async () => {
  await openFiles(page, disc);
  await clickTreeItem(page, 'sample.iso');
  for (const name of ['Art', 'Movies', 'BannerScreen', 'ReadMe.txt']) await byName(page, 'treeitem', name);
  await clickTreeItem(page, 'Art');
  await clickTreeItem(page, 'logo.cel');
  await waitForInformation(page, 'Kind: cel');
  const lines = await information(page);
  assert.ok(lines.includes('Picture: 64 x 32'), lines.join('\n'));
  assert.ok(lines.includes('Frame: 1 of 1'), lines.join('\n'));
  assert.ok(lines.includes('Size: 4184 bytes'), lines.join('\n'));
  assert.ok(lines.some((l) => l.startsWith('Time: ')), lines.join('\n'));
  await clickTreeItem(page, 'title.imag');
  await waitForInformation(page, 'Kind: IMAG');
});

test('a cel shows, and Save PNG saves it, as the command line converts it', async () => {
  const cel = path.join(fixtures, 'colours.cel');
  execFileSync(cli, ['convert', cel, '--format', 'png', '--out', path.join(scratch, 'cli')]);
  const expected = await pngPixels(path.join(scratch, 'cli/colours.cel.png'));
  assert.ok(expected.pixels.some((v, i) => i % 4 === 3 && v === 0), 'the cel has transparent pixels');
  await openFiles(page, cel);
  await clickTreeItem(page, 'colours.cel');
  await waitForInformation(page, 'Picture: 40 x 24');
  await page.select('#zoom', '1');
  await page.click('#transparency');
  assert.deepEqual(await canvasPixels(), expected);
  await page.click('#transparency');

  await (await byName(page, 'button', 'Save PNG')).click();
  const saved = path.join(scratch, 'colours.cel.png');
  for (let i = 0; i < 100 && !existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(await pngPixels(saved), expected);
});

test('an animation plays at its frame times and steps both ways', async () => {
  await openFiles(page, path.join(fixtures, 'walk.anim'));
  await clickTreeItem(page, 'walk.anim');
  await waitForInformation(page, 'Kind: animation');
  await waitForInformation(page, 'Frame: 1 of 4');
  await (await byName(page, 'button', 'Step')).click();
  await waitForInformation(page, 'Frame: 2 of 4');
  await (await byName(page, 'button', 'Back')).click();
  await waitForInformation(page, 'Frame: 1 of 4');
  await (await byName(page, 'button', 'Play')).click();
  await waitForInformation(page, 'Frame: 4 of 4', 3000);
  const { shown } = await page.evaluate(() => window.lanternfishPage.stats());
  assert.deepEqual(shown.map((s) => s.index), [1, 2, 3]);
  for (const s of shown) assert.ok(s.shownAt >= s.due, JSON.stringify(s));
});

test('a movie plays at its rate and its sound reaches Web Audio', async () => {
  await clickTreeItem(page, 'Movies');
  await clickTreeItem(page, 'demo.str');
  await waitForInformation(page, 'Kind: movie');
  const lines = await information(page);
  assert.ok(lines.includes('Sound: 22050 Hz, 2 channels, 4.000 s'), lines.join('\n'));
  // What info adds under the lines every file has.
  assert.ok(lines.some((l) => /^Sound track \d+: .*, 22050 Hz, 2 channels, 4.000 s/.test(l)), lines.join('\n'));
  await (await byName(page, 'button', 'Play')).click();
  // The sound, which paces the frames, starts once the stream is read and its track decoded; how
  // long that takes depends on the machine, so the rate is measured from the first frame change.
  const started = Date.now();
  while ((await frameNumber()) < 2 && Date.now() - started < 5000) {
    await new Promise((r) => setTimeout(r, 20));
  }
  const first = await frameNumber();
  const from = Date.now();
  await new Promise((r) => setTimeout(r, 1500));
  const frame = await frameNumber();
  const seconds = (Date.now() - from) / 1000;
  const level = await page.evaluate(() => window.lanternfishPage.soundLevel());
  await (await byName(page, 'button', 'Pause')).click();
  assert.ok(level > 0.01, `sound level ${level}`);
  // 12 frames a second: about 18 frames in 1.5 s.
  const rate = (frame - first) / seconds;
  assert.ok(rate >= 9 && rate <= 15, `${frame - first} frames in ${seconds} s`);
  // Frames come one after the other at their times (late ones only on a loaded machine:
  // bench/web measures them).
  const { shown } = await page.evaluate(() => window.lanternfishPage.stats());
  assert.ok(shown.length >= 12, `${shown.length} frames shown`);
  for (let i = 1; i < shown.length; ++i) assert.ok(shown[i].index > shown[i - 1].index);
  for (const s of shown) assert.ok(s.shownAt >= s.due, JSON.stringify(s));
});

test('a damaged file leaves a message and the page working', async () => {
  await openFiles(page, path.join(fixtures, 'damaged.cel'));
  await clickTreeItem(page, 'damaged.cel');
  await page.waitForFunction(() => document.querySelector('#messages').textContent.includes('damaged.cel'));
  assert.match(await messages(), /damaged\.cel: /);
  // Files are named as the user opened them, not by the folder the worker mounts them in.
  assert.doesNotMatch(await messages(), /\/in\//);
  await clickTreeItem(page, 'colours.cel');
  await waitForInformation(page, 'Kind: cel');
});

test('the tree works from the keyboard', async () => {
  const selected = () => page.$eval('li[aria-selected="true"]', (e) => e.getAttribute('aria-label'));
  await clickTreeItem(page, 'walk.anim');
  await waitForInformation(page, 'Kind: animation');
  await page.keyboard.press('ArrowUp');
  await waitForInformation(page, 'Kind: cel');
  assert.equal(await selected(), 'colours.cel');
  await page.keyboard.press('ArrowDown');
  await waitForInformation(page, 'Kind: animation');
  await page.keyboard.press('Space');
  await waitForInformation(page, 'Frame: 4 of 4', 3000);

  await clickTreeItem(page, 'Movies'); // closes the folder
  await page.waitForFunction(() => !document.querySelector('li[aria-label="demo.str"]').checkVisibility());
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('li[aria-label="demo.str"]').checkVisibility());
  assert.equal(await selected(), 'Movies');
});

test('the page with the sample disc open, for the README', async () => {
  await clickTreeItem(page, 'demo.str');
  await waitForInformation(page, 'Kind: movie');
  await page.select('#zoom', '0');
  await (await byName(page, 'button', 'Step')).click();
  await waitForInformation(page, 'Frame: 2 of 48');
  const file = process.env.SCREENSHOT || path.join(scratch, 'web-page.png');
  await page.screenshot({ path: file });
  assert.ok(existsSync(file));
});

test('a BIG archive inside a disc image opens as a folder of its packed files', async () => {
  await openFiles(page, path.join(fixtures, 'packed.iso'));
  await clickTreeItem(page, 'packed.iso');
  await waitForInformation(page, 'Kind: disc image');
  await waitForInformation(page, 'Contents: 1 file in 1 folder');
  await clickTreeItem(page, 'Data');
  await clickTreeItem(page, 'pack.big');
  await waitForInformation(page, 'Archive: 2 packed files');
  await clickTreeItem(page, '1.big');
  await waitForInformation(page, 'Kind: animation');
  await clickTreeItem(page, '0.big');
  await waitForInformation(page, 'Kind: cel');
  await waitForInformation(page, 'Picture: 40 x 24');
});
