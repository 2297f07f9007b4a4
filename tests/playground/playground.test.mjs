// The page of build/playground/ in a real browser: every recorded run byte for byte, every example, the
// findings as one types, the picture and the downloads, a run that never ends or crashes, a screenshot.
//
//     bash tests/playground/run.sh [--keep-screenshot]      (after bash scripts/playground.sh)
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { download, launch, link, newPage, outcome, outputs, repo, runAgain, serve, site, waitState } from './harness.mjs';
import { examples, lf, native, nativePicture, programs, recordedCases } from './recorded.mjs';
import { endless, trapping } from './modules.mjs';

let server;
let browser;
before(async () => {
  server = await serve(site);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// withPage(body): body on a fresh page, closed afterwards; the page must throw no error of its own.
async function withPage(body) {
  const page = await newPage(browser);
  try {
    await body(page);
    assert.deepEqual(page.errors, [], 'errors thrown in the page');
  } finally {
    await page.close();
  }
}

// sameText(shown, expected, what): the two texts are the same, or the failure names the first line
// that differs.
function sameText(shown, expected, what) {
  if (shown === expected) return;
  const a = shown.split('\n');
  const b = expected.split('\n');
  const i = a.findIndex((line, k) => line !== b[k]);
  const at = i < 0 || i >= b.length ? `the length (${a.length} lines, recorded ${b.length})`
                                    : `line ${i + 1}:\n  shown:    ${JSON.stringify(a[i])}\n  expected: ${JSON.stringify(b[i])}`;
  assert.fail(`${what} differs at ${at}`);
}

// sameRun(page, expected, what): the run shown on the page is expected (out, err: bytes; status).
async function sameRun(page, expected, what) {
  const shown = await outcome(page);
  sameText(shown.report, lf(expected.out), `${what}: #report`);
  assert.match(shown.status, /^\s*\d+\s*\S/, `${what}: #status gives the number, then its meaning`);
  assert.equal(Number(/\d+/.exec(shown.status)[0]), expected.status, `${what}: #status`);
  sameText(shown.stderr, lf(expected.err), `${what}: #stderr`);
}

// samePicture(page, report, what): the picture on the page and the downloads of the SVG and the VTU file
// are those of the native fieldplot on the report; where it draws none, the page shows none.
async function samePicture(page, report, what) {
  const picture = nativePicture(report);
  if (picture === null) {
    assert.equal(await page.locator('#picture svg').count(), 0, `${what}: no picture of a report fieldplot refuses`);
    return;
  }
  await page.waitForSelector('#picture svg', { timeout: 20000 });
  const box = await page.locator('#picture svg').boundingBox();
  assert.ok(box && box.width > 50 && box.height > 50, `${what}: the picture is drawn on the page`);
  await page.waitForFunction(() => document.getElementById('download-vtu').href.startsWith('blob:'),
                             null, { timeout: 20000 });
  const svg = await download(page, 'download-svg');
  const vtu = await download(page, 'download-vtu');
  assert.ok(svg.bytes?.equals(picture.svg), `${what}: #download-svg holds fieldplot's picture`);
  assert.ok(vtu.bytes?.equals(picture.vtu), `${what}: #download-vtu holds fieldplot's VTU file`);
  assert.match(svg.name, /\.svg$/, `${what}: the SVG's file name`);
  assert.match(vtu.name, /\.vtu$/, `${what}: the VTU file's name`);
}

test('every recorded case opened by its link gives the recorded report, status and standard error', async (t) => {
  for (const c of recordedCases()) {
    await t.test(`${c.program} ${c.input}`, () => withPage(async (page) => {
      await page.goto(link(server.base, { program: c.program, input: c.text }));
      await waitState(page, 'done');
      assert.equal(await page.inputValue('#editor'), c.text, 'the link puts the problem in the editor');
      await sameRun(page, c, c.input);
      const problem = await download(page, 'download-problem');
      assert.ok(problem.bytes?.equals(Buffer.from(c.text)), '#download-problem holds the problem');
      const report = await download(page, 'download-report');
      assert.ok(report.bytes?.equals(c.out), '#download-report holds the report byte for byte, CR LF kept');
      await samePicture(page, c.out, c.input);
    }));
  }
});

// The examples that the page offers for a program, as the values of #example.
async function offered(page, program) {
  await page.goto(link(server.base, { program }));
  await waitState(page, 'ready');
  return page.$$eval('#example option', (options) => options.map((o) => o.value).filter((v) => v !== ''));
}

test('every example opened by its link runs as the native program runs it, and #link opens it again', async (t) => {
  const recorded = recordedCases();
  for (const program of programs) {
    await t.test(program, () => withPage(async (page) => {
      const names = await offered(page, program);
      const texts = [];
      for (const name of names) {
        await page.goto(link(server.base, { program, example: name }));
        await waitState(page, 'done');
        const text = await page.inputValue('#editor');
        texts.push(text);
        const expected = recorded.find((c) => c.program === program && c.text === text) ?? native(program, text);
        await sameRun(page, expected, `${program} example ${name}`);
        await samePicture(page, expected.out, `${program} example ${name}`);
        const again = new URL(await page.getAttribute('#link', 'href'), page.url()).href;
        await page.goto(again);
        await waitState(page, 'done');
        assert.equal(await page.inputValue('#editor'), text, `${program} example ${name}: #link gives the problem`);
        await sameRun(page, expected, `${program} example ${name} by #link`);
      }
      for (const example of examples(program)) {
        assert.ok(texts.includes(example.text), `the page offers examples/${program}/${example.name}.in`);
      }
    }));
  }
});

// A quarter of a core for satmag, written in a hurry (the session of docs/fieldcheck.md): decimal commas
// on lines 5 and 6, which the program reads as two values each, and the first element line, 7, one value
// short of its five.
const hurried = `0.0 0.0
1.0 0.0
1.0 1.0
0.0 1.0
0,5 0,5
0,5 0,5
1 2 5 1.0
2 3 5 1.0 1
3 4 5 0.0 0
4 1 5 0.0 0
4 1 5 0.0 0
1 0.0
2 0.0
2 0.0
`;

async function findingsDone(page) {
  await page.waitForFunction(() => document.getElementById('findings').dataset.state === 'done', null,
                             { timeout: 20000, polling: 20 });
  return page.$$eval('#findings > *', (items) => items.map((i) => i.textContent.trim()));
}

test('a faulty problem typed into the editor has its findings on their lines, in the list and the gutter, and is passed on', () =>
  withPage(async (page) => {
    await page.goto(link(server.base, { program: 'satmag', example: 'ccore' }));
    await waitState(page, 'done');
    const clean = await findingsDone(page);
    assert.ok(!clean.some((f) => /error/.test(f)), `the example has no error: ${clean.join(' | ')}`);

    await page.click('#editor');
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Delete');
    await page.keyboard.type(hurried);
    assert.equal(await page.inputValue('#editor'), hurried);
    await page.waitForFunction(() => [...document.querySelectorAll('#findings > *')]
      .some((f) => /^\D*5\b/.test(f.textContent.trim())), null, { timeout: 20000, polling: 50 });
    const found = await findingsDone(page);
    const on = (line) => found.filter((f) => new RegExp(`^\\D*${line}\\b`).test(f));
    for (const line of [5, 6]) {
      assert.ok(on(line).some((f) => /error/.test(f) && f.includes('0,5')),
                `an error for the decimal comma of line ${line}: ${found.join(' | ')}`);
    }
    assert.ok(on(7).some((f) => /warning/.test(f)), `a warning for the short line 7: ${found.join(' | ')}`);
    assert.deepEqual(found.filter((f) => !/^\D*[567]\b/.test(f)).filter((f) => /error/.test(f)), [],
                     'no error on the lines that are right');

    // The gutter marks lines 5 and 6 as errors, 7 as a warning, and leaves lines 1 to 4.
    const rows = await page.$$eval('#gutter *', (items) => items
      .filter((i) => i.children.length === 0 && /^\s*\d+\s*$/.test(i.textContent))
      .map((i) => ({ line: Number(i.textContent), mark: `${i.className} ${i.title}`.trim() })));
    const mark = (line) => rows.find((r) => r.line === line)?.mark;
    for (const line of [5, 6]) assert.match(mark(line) ?? '', /error/, `the gutter marks line ${line}`);
    assert.match(mark(7) ?? '', /warning/, 'the gutter marks line 7');
    for (const line of [1, 2, 3, 4]) assert.equal(mark(line), '', `the gutter leaves line ${line}`);

    // What was typed is downloaded and passed on by #link as it stands.
    const problem = await download(page, 'download-problem');
    assert.ok(problem.bytes?.equals(Buffer.from(hurried)), '#download-problem holds the typed problem');
    const typed = new URL(await page.getAttribute('#link', 'href'), page.url()).href;

    // A problem too long for a link (some 38,000 characters URL-encoded, beyond what static servers
    // take) is said so, and offered as a download only.
    const long = hurried.repeat(150);
    await page.fill('#editor', long);
    await page.waitForFunction(() => document.getElementById('link-note').textContent.trim() !== '', null,
                               { timeout: 10000 });
    assert.match(await page.textContent('#link-note'), /download/i);
    assert.equal(await page.getAttribute('#link', 'href'), null, 'no link for the long problem');
    const longDownload = await download(page, 'download-problem');
    assert.ok(longDownload.bytes?.equals(Buffer.from(long)), '#download-problem holds the long problem');

    await page.goto(typed);
    await waitState(page, 'done');
    assert.equal(await page.inputValue('#editor'), hurried, '#link gives the typed problem back');
  }));

test('a run that never ends is stopped at the time limit, a crash is a message, and the next run works', () =>
  withPage(async (page) => {
    // satmag.wasm and lin1d.wasm stand in for a program whose run never ends and one that traps.
    await page.route('**/satmag.wasm', (route) => route.fulfill({ body: endless, contentType: 'application/wasm' }));
    await page.route('**/lin1d.wasm', (route) => route.fulfill({ body: trapping, contentType: 'application/wasm' }));
    const started = Date.now();
    await page.goto(link(server.base, { program: 'satmag', example: 'ccore', limit: '2' }));
    await waitState(page, 'done');
    const stopped = await outcome(page);
    assert.match(stopped.status, /^\s*stopped/, 'the endless run is stopped');
    const took = Date.now() - started;
    assert.ok(took >= 2000 && took < 20000, `stopped at the limit of 2 s, give or take the load (${took} ms)`);

    const following = async (program, example) => {
      await page.selectOption('#program', program);
      await page.waitForFunction((p) => [...document.querySelectorAll('#example option')].some((o) => o.value === p),
                                 example, { timeout: 10000 });
      await page.selectOption('#example', example);
      const text = readFileSync(path.join(repo, 'examples', program, `${example}.in`), 'utf8');
      await page.waitForFunction((t) => document.getElementById('editor').value === t, text, { timeout: 10000 });
      await runAgain(page);
      return text;
    };

    await following('lin1d', 'rod');
    const crashed = await outcome(page);
    assert.doesNotMatch(crashed.status, /^\s*0\b/, 'a trap is no success');
    assert.ok((crashed.status + crashed.stderr).trim().length > 0, 'the crash is said on the page');

    const text = await following('stripq', 'ratio1');
    const expected = recordedCases().find((c) => c.program === 'stripq' && c.text === text);
    await sameRun(page, expected, 'stripq after a stopped and a crashed run');
  }));

test('a screenshot of the page with an example run', () => withPage(async (page) => {
  await page.goto(link(server.base, { program: 'satmag', example: 'ccore' }));
  await waitState(page, 'done');
  await page.waitForSelector('#picture svg', { timeout: 20000 });
  await findingsDone(page);
  mkdirSync(outputs, { recursive: true });
  const file = path.join(outputs, 'playground.png');
  await page.screenshot({ path: file });
  const png = readFileSync(file);
  assert.ok(png.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])));
  assert.ok(statSync(file).size > 10000, 'a picture of the page, not a blank');
}));

test('the page asks its server for nothing outside its own folder', () => {
  assert.deepEqual(server.strays, []);
});
