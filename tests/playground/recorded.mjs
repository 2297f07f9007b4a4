// The recorded runs of tests/golden and the native build's programs, which the page is held to.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { repo } from './harness.mjs';

export const programs = ['lintri', 'hiorder', 'hiordtri', 'satmag', 'lin1d', 'stripq'];
const golden = path.join(repo, 'tests/golden');
export const nativeBin = path.join(repo, 'build/default/bin');

// The nodes the WebAssembly build holds, from its configuration: the page's modules come from it.
export function wasmCapacity() {
  const cache = readFileSync(path.join(repo, 'build/wasm/CMakeCache.txt'), 'utf8');
  const found = /^FC_MXNODE:\w+=(\d+)$/m.exec(cache);
  if (!found) throw new Error('build/wasm/CMakeCache.txt names no FC_MXNODE');
  return Number(found[1]);
}

// Every case of cases.txt that the WebAssembly build runs: its program, input and recorded outputs.
export function recordedCases() {
  const capacity = `nodes=${wasmCapacity()}`;
  const cases = [];
  for (const line of readFileSync(path.join(golden, 'cases.txt'), 'utf8').split('\n')) {
    const fields = line.trim().split(/\s+/);
    if (fields[0] === '' || fields[0].startsWith('#')) continue;
    const [program, input, only] = fields;
    if (only !== undefined && only !== capacity) continue;
    const name = path.basename(input, '.in');
    const stem = path.join(golden, 'golden', program, name);
    cases.push({
      program, name, input,
      text: readFileSync(path.join(repo, input), 'utf8'),
      out: readFileSync(`${stem}.out`),
      err: readFileSync(`${stem}.err`),
      status: Number(readFileSync(`${stem}.status`, 'utf8').trim()),
    });
  }
  return cases;
}

// The program inputs of examples/PROGRAM/.
export function examples(program) {
  const folder = path.join(repo, 'examples', program);
  return readdirSync(folder).filter((f) => f.endsWith('.in')).sort()
    .map((f) => ({ name: path.basename(f, '.in'), text: readFileSync(path.join(folder, f), 'utf8') }));
}

// native(program, text): the native program's run on text, in its bin folder (where the universal
// matrix files are).
export function native(program, text) {
  const run = spawnSync(path.join(nativeBin, program), [], { cwd: nativeBin, input: text });
  return { out: run.stdout, err: run.stderr, status: run.status };
}

// nativePicture(report): the native fieldplot's picture and VTU file of a report, run as the page runs
// it; null where fieldplot draws nothing (its status is not 0).
export function nativePicture(report) {
  const dir = mkdtempSync(path.join(tmpdir(), 'playground-plot-'));
  try {
    writeFileSync(path.join(dir, 'report.txt'), report);
    const run = spawnSync(path.join(nativeBin, 'fieldplot'),
                          ['report.txt', '-o', 'picture.svg', '--vtu', 'result.vtu'], { cwd: dir });
    if (run.status !== 0 || !existsSync(path.join(dir, 'picture.svg'))) return null;
    return { svg: readFileSync(path.join(dir, 'picture.svg')), vtu: readFileSync(path.join(dir, 'result.vtu')) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Text with its line ends as LF, as the page shows a report.
export const lf = (bytes) => bytes.toString('utf8').replace(/\r\n/g, '\n');
