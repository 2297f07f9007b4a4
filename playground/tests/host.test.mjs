// The page's WASI host (host.js) under Node, on the page as scripts/playground.sh assembles it:
//
//     node --test playground/tests/
//
// The programs must see file mode, their data files in the current directory and their input on
// standard input, and a module that fails must come back as a message, not as an exception.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../../', import.meta.url));
const page = `${root}build/playground/`;
const { run } = await import(`${page}host.js`);
const read = path => new Uint8Array(readFileSync(path));
const compiled = name => new WebAssembly.Module(read(`${page}modules/${name}.wasm`));
const dataFiles = Object.fromEntries(readdirSync(`${page}data`).map(f => [f, read(`${page}data/${f}`)]));
const text = bytes => new TextDecoder().decode(bytes);

// Recorded runs: standard output, standard error and status byte for byte as the native programs'.
const recorded = [
  ['lintri', 'examples/lintri/chargedtube.in', 'lintri/chargedtube'],
  ['hiorder', 'examples/hiorder/torsion.in', 'hiorder/torsion'],
  ['satmag', 'examples/satmag/ccore.in', 'satmag/ccore'],
  ['lin1d', 'tests/golden/errors/lin1d/unreadable.in', 'lin1d/unreadable'],
  ['stripq', 'tests/golden/errors/stripq/zero_height.in', 'stripq/zero_height'],
];
for (const [program, input, golden] of recorded) {
  test(`${program} < ${input} writes what the recording holds`, () => {
    const r = run({ module: compiled(program), args: [program], stdin: read(root + input), files: dataFiles, outputs: [] });
    const g = `${root}tests/golden/golden/${golden}`;
    assert.equal(r.crash, null);
    assert.equal(String(r.status), readFileSync(`${g}.status`, 'utf8').trim());
    assert.equal(text(r.stdout), readFileSync(`${g}.out`, 'utf8'));
    assert.equal(text(r.stderr), readFileSync(`${g}.err`, 'utf8'));
  });
}

test('standard output is a file to the programs: a blank before every line and CR LF after it', () => {
  const r = run({ module: compiled('lin1d'), args: ['lin1d'], stdin: read(`${root}examples/lin1d/rod.in`), files: {}, outputs: [] });
  assert.equal(r.status, 0);
  const lines = text(r.stdout).split('\r\n');
  assert.equal(lines.pop(), '');
  assert.ok(lines.length > 100);
  for (const line of lines) assert.match(line, /^ [^\r\n]*$/);
  assert.equal(text(r.stderr), '\r\nSTOP \r\n');
});

test('hiorder without its data files in the current directory ends with status 4', () => {
  const files = { ...dataFiles };
  delete files['QTRIA2.DAT'];
  const r = run({ module: compiled('hiorder'), args: ['hiorder'], stdin: read(`${root}examples/hiorder/torsion.in`), files, outputs: [] });
  assert.equal(r.status, 4);
  assert.match(text(r.stderr), /QTRIA2\.DAT/);
});

test('fieldcheck reads the problem from standard input and names the lines of its decimal commas', () => {
  // The quarter core of fieldcheck's users' page: node 5 written with decimal commas, twice.
  const problem = new TextEncoder().encode(['0.0 0.0', '1.0 0.0', '1.0 1.0', '0.0 1.0', '0,5 0,5', '0,5 0,5',
    '1 2 5 1.0', '2 3 5 1.0 1', '3 4 5 0.0 0', '4 1 5 0.0 0', '4 1 5 0.0 0', '1 0.0', '2 0.0', '2 0.0', ''].join('\n'));
  const r = run({ module: compiled('fieldcheck'), args: ['fieldcheck', 'satmag'], stdin: problem, files: {}, outputs: [] });
  assert.equal(r.status, 1);
  const errors = text(r.stdout).split('\n').filter(l => l.includes(': error: '));
  assert.deepEqual(errors.map(l => l.split(': error: ')[0]), ['<stdin>:5', '<stdin>:6']);
  for (const line of errors) assert.match(line, /"0,5" has a comma between two digits/);
});

// Two hand-made modules: one whose _start traps (unreachable), one that imports what no host gives.
const header = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];
const trapping = new Uint8Array([...header,
  0x01, 0x04, 0x01, 0x60, 0x00, 0x00,                               // type 0: [] -> []
  0x03, 0x02, 0x01, 0x00,                                           // function 0 of type 0
  0x05, 0x03, 0x01, 0x00, 0x01,                                     // a memory of one page
  0x07, 0x13, 0x02, 0x06, ...Buffer.from('_start'), 0x00, 0x00,     // exports _start and memory
  0x06, ...Buffer.from('memory'), 0x02, 0x00,
  0x0a, 0x05, 0x01, 0x03, 0x00, 0x00, 0x0b]);                       // body: unreachable
const unlinked = new Uint8Array([...header,
  0x01, 0x04, 0x01, 0x60, 0x00, 0x00,
  0x02, 0x0c, 0x01, 0x04, ...Buffer.from('host'), 0x03, ...Buffer.from('nop'), 0x00, 0x00]);  // imports host.nop

test('a module that traps or cannot be instantiated is a message, with what it wrote so far', () => {
  for (const [bytes, message] of [[trapping, /^the module trapped: /], [unlinked, /^the module failed: /]]) {
    const r = run({ module: new WebAssembly.Module(bytes), args: ['m'], stdin: new Uint8Array(), files: {}, outputs: [] });
    assert.equal(r.status, null);
    assert.match(r.crash, message);
    assert.equal(r.stdout.length, 0);
  }
});
