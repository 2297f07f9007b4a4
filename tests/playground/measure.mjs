// The page's times in headless Chromium beside the native build's: from the start of the navigation to
// "ready" (every module compiled), and for each example the program's own time in its worker (as the page
// gives it in #status's data-ms) and the whole run from "running" to "done" (with fieldplot's picture of
// the report), once as the first run of a page opened by the example's link and once as Run clicked again
// on that page, against the wall time of the native program and of the native program and fieldplot,
// each started as a process (beside /bin/true, a process that does nothing).
//
//     node tests/playground/measure.mjs [ROUNDS]       (after bash scripts/playground.sh)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launch, link, newPage, runAgain, serve, site, waitState } from './harness.mjs';
import { examples, nativeBin, programs } from './recorded.mjs';

const rounds = Number(process.argv[2] ?? 7);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => value.toFixed(1).padStart(7);

function nativeTime(command, args, options) {
  const times = [];
  for (let i = 0; i < rounds * 3; ++i) {
    const start = process.hrtime.bigint();
    const run = spawnSync(command, args, options);
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    if (run.error) throw run.error;
  }
  return median(times);
}

const server = await serve(site);
const browser = await launch();
try {
  const loads = [];
  for (let i = 0; i < rounds; ++i) {
    const page = await newPage(browser);
    await page.goto(link(server.base, {}));
    await waitState(page, 'ready');
    loads.push(await page.evaluate(() => window.__stateTimes.ready));
    await page.close();
  }
  console.log(`load to ready: median ${ms(median(loads))} ms, first ${ms(loads[0])} ms, of ${rounds} loads`);
  console.log(`/bin/true as a process: ${ms(nativeTime('/bin/true', [], {}))} ms (median of ${rounds * 3})`);
  console.log('                     by the link:          Run clicked again:    native:');
  console.log('program  example     program  run to done   program  run to done   program  program + fieldplot (ms, medians)');
  for (const program of programs) {
    for (const example of examples(program)) {
      const runs = [];
      const own = [];
      const againRuns = [];
      const againOwn = [];
      let report;
      for (let i = 0; i < rounds; ++i) {
        const page = await newPage(browser);
        await page.goto(link(server.base, { program, example: example.name }));
        await waitState(page, 'done');
        runs.push(await page.evaluate(() => window.__stateTimes.done - window.__stateTimes.running));
        own.push(Number(await page.getAttribute('#status', 'data-ms')));
        againRuns.push(await runAgain(page));
        againOwn.push(Number(await page.getAttribute('#status', 'data-ms')));
        report = await page.evaluate(() => document.getElementById('report').textContent);
        await page.close();
      }
      const alone = nativeTime(path.join(nativeBin, program), [], { cwd: nativeBin, input: example.text });
      const dir = mkdtempSync(path.join(tmpdir(), 'playground-measure-'));
      writeFileSync(path.join(dir, 'report.txt'), report.replace(/\r?\n/g, '\r\n'));
      const plot = nativeTime(path.join(nativeBin, 'fieldplot'),
                              ['report.txt', '-o', 'picture.svg', '--vtu', 'result.vtu'], { cwd: dir });
      rmSync(dir, { recursive: true, force: true });
      console.log(`${program.padEnd(8)} ${example.name.padEnd(11)} ${ms(median(own))}  ${ms(median(runs))}` +
                  `       ${ms(median(againOwn))}  ${ms(median(againRuns))}       ${ms(alone)}  ${ms(alone + plot)}`);
    }
  }
} finally {
  await browser.close();
  await server.close();
}
