// What the page tests and the playback benchmark share: a static server for the site on the
// loopback address, Debian's chromium driven by puppeteer-core, and the page's controls found by
// their accessible names.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves the folder at http://127.0.0.1:PORT/ (a free port); resolves to {url, close}.
export async function serveFolder(folder) {
  const root = path.resolve(folder);
  const server = createServer(async (request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, wanted.endsWith('/') ? `${wanted}index.html` : wanted);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)) };
}

export async function launchBrowser() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-dev-shm-usage',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

// A control by its role and accessible name, as a screen reader finds it.
export function byName(page, role, name) {
  return page.waitForSelector(`::-p-aria([name="${name}"][role="${role}"])`);
}

// The lines of the "Information" region.
export async function information(page) {
  const region = await byName(page, 'region', 'Information');
  return region.evaluate((e) => [...e.querySelectorAll('#info-lines div')].map((d) => d.textContent));
}

export async function waitForInformation(page, line, timeout = 15000) {
  await page.waitForFunction(
    (wanted) => [...document.querySelectorAll('#info-lines div')].some((d) => d.textContent === wanted),
    { timeout },
    line,
  );
}

// Opens files through the "Open files" input (the ARIA query does not reach file inputs).
export async function openFiles(page, ...files) {
  const input = await page.waitForSelector('input[type="file"][aria-label="Open files"]');
  await input.uploadFile(...files);
}

export async function clickTreeItem(page, name) {
  const item = await byName(page, 'treeitem', name);
  await item.evaluate((e) => e.querySelector(':scope > span').click());
}
