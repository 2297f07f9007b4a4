// What the browser tests of the page stand on: the page served from a folder of a static server on
// 127.0.0.1, Debian's headless Chromium driven by playwright-core, and the page's states and elements.
import { spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The page under test: build/playground/, or another build of it named by PLAYGROUND_SITE.
export const site = path.resolve(process.env.PLAYGROUND_SITE ?? path.join(repo, 'build/playground'));
export const outputs = path.join(repo, 'build/playground-tests');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.json': 'application/json', '.wasm': 'application/wasm', '.svg': 'image/svg+xml',
  '.png': 'image/png', '.ico': 'image/x-icon',
};

// serve(root): a static server of the folder root on a free port of 127.0.0.1, under a folder name drawn
// at random, so that the page can rely on neither its path nor its port. Every request outside that
// folder is answered 404 and kept in strays, for the tests to show that the page asks for nothing there.
export async function serve(root) {
  const prefix = `/${randomBytes(4).toString('hex')}/deeper/`;
  const strays = [];
  const server = createServer((request, response) => {
    const { pathname } = new URL(request.url, 'http://127.0.0.1');
    const file = pathname.startsWith(prefix)
      ? path.join(root, decodeURIComponent(pathname.slice(prefix.length)) || 'index.html') : null;
    if (file === null || !file.startsWith(root + path.sep) || !existsSync(file) || !statSync(file).isFile()) {
      if (file === null) strays.push(request.url);
      response.writeHead(404, { 'content-type': 'text/plain' });
      response.end('not here\n');
      return;
    }
    response.writeHead(200, {
      'content-type': types[path.extname(file)] ?? 'text/plain; charset=utf-8',
      'cache-control': 'no-store',
    });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}${prefix}`;
  return { base, strays, close: () => new Promise((resolve) => server.close(resolve)) };
}

// The browser: PLAYGROUND_BROWSER where set, else the first of Debian's headless shell or Chromium on
// PATH. Playwright starts it with a fresh profile in a temporary folder; the sandbox is kept but for
// root, as whom Chromium refuses to run in it. The flags keep it from reaching for the network at start.
export function browserPath() {
  if (process.env.PLAYGROUND_BROWSER) return process.env.PLAYGROUND_BROWSER;
  for (const name of ['chromium-headless-shell', 'chrome-headless-shell', 'chromium']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).stdout.trim();
    if (found) return found;
  }
  throw new Error('no Chromium on PATH: bash scripts/setup.sh playground installs it (or set PLAYGROUND_BROWSER)');
}

export async function launch() {
  return chromium.launch({
    executablePath: browserPath(),
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// A page that keeps the states its body takes, in order, in window.__states, with the time of each
// (performance.now, from the start of its navigation) in window.__stateAt, and the time at which it first
// took each in window.__stateTimes.
export async function newPage(browser) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.addInitScript(() => {
    const times = {};
    const states = [];
    window.__stateTimes = times;
    const at = [];
    window.__states = states;
    window.__stateAt = at;
    new MutationObserver(() => {
      const state = document.body?.dataset.state;
      if (!state || state === states[states.length - 1]) return;
      states.push(state);
      at.push(performance.now());
      if (!(state in times)) times[state] = performance.now();
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'], childList: true });
  });
  page.on('pageerror', (error) => { page.errors.push(String(error)); });
  page.errors = [];
  return page;
}

// link(base, parameters): the page's link for the parameters, each URL-encoded as a form would not
// (spaces as %20), so that any decoder of the page reads it alike.
export function link(base, parameters) {
  const query = Object.entries(parameters).map(([k, v]) => `${k}=${encodeURIComponent(v)}`).join('&');
  return `${base}index.html${query ? '?' + query : ''}`;
}

export async function waitState(page, state, timeout = 30000) {
  await page.waitForFunction((s) => document.body.dataset.state === s, state, { timeout, polling: 20 });
}

// runAgain(page): clicks #run and waits for the end of the run that the click starts; returns the time
// from its "running" to its "done" in milliseconds.
export async function runAgain(page, timeout = 30000) {
  await page.waitForFunction(() => !document.getElementById('run').disabled, null, { timeout });
  const seen = await page.evaluate(() => window.__states.length);
  await page.click('#run');
  await page.waitForFunction((n) => window.__states.slice(n).includes('running') &&
                                    document.body.dataset.state === 'done', seen, { timeout, polling: 20 });
  return page.evaluate((n) => {
    const running = window.__states.indexOf('running', n);
    return window.__stateAt[window.__states.indexOf('done', running)] - window.__stateAt[running];
  }, seen);
}

// The outcome of the run on the page: the report, the status and the standard error as shown, the
// report's line ends as LF.
export async function outcome(page) {
  return page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    return { report: text('report').replace(/\r\n/g, '\n'), status: text('status'),
             stderr: text('stderr').replace(/\r\n/g, '\n') };
  });
}

// download(page, id): the bytes behind the link #id, fetched from its Blob URL inside the page, with the
// URL and the file name it offers.
export async function download(page, id) {
  const got = await page.evaluate(async (id) => {
    const a = document.getElementById(id);
    if (!a || !a.href.startsWith('blob:')) return { href: a ? a.getAttribute('href') : null };
    const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { href: a.href, name: a.getAttribute('download'), base64: btoa(binary) };
  }, id);
  return { ...got, bytes: got.base64 === undefined ? null : Buffer.from(got.base64, 'base64') };
}
