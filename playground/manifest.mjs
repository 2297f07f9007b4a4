// Writes the page's manifest.json and copies the examples beside it:
//
//     node playground/manifest.mjs REPOSITORY_ROOT OUTPUT_DIRECTORY
//
// The examples are every examples/PROGRAM/*.in and the problems that examples/fieldmesh/README.md makes
// with fieldmesh, under the program it names for each. The meanings of the exit statuses are the tables
// under "## Exit status" of the users' pages (docs/PROGRAM.md; hiordtri shares hiorder's page).
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { argv } from 'node:process';

const [root, out] = argv.slice(2);
const programs = ['lintri', 'hiorder', 'hiordtri', 'satmag', 'lin1d', 'stripq'];
const pages = { lintri: 'lintri', hiorder: 'hiorder', hiordtri: 'hiorder', satmag: 'satmag', lin1d: 'lin1d',
                stripq: 'stripq', fieldcheck: 'fieldcheck', fieldplot: 'fieldplot' };

// The rows "| status | meaning |" of the table under the heading "## Exit status", or of the first table
// whose header is "| exit status | meaning |" (fieldcheck's page has no heading of its own for it).
function statusTable(markdown) {
  const lines = markdown.split('\n');
  let at = lines.findIndex(l => /^## Exit status/.test(l));
  if (at < 0) at = lines.findIndex(l => /^\|\s*exit status\s*\|\s*meaning\s*\|/.test(l)) - 1;
  if (at < -1) throw new Error('no table of exit statuses');
  const table = {};
  for (const line of lines.slice(at + 1)) {
    if (/^## /.test(line)) break;
    const row = /^\|\s*(\d+)\s*\|\s*(.*?)\s*\|\s*$/.exec(line);
    if (row) table[row[1]] = row[2].replaceAll('`', '');
    else if (Object.keys(table).length && !line.startsWith('|')) break;
  }
  if (!Object.keys(table).length) throw new Error('an empty table of exit statuses');
  return table;
}

function copyExample(from, program, name) {
  mkdirSync(join(out, 'examples', program), { recursive: true });
  const file = `examples/${program}/${name.replace(/^fieldmesh\//, 'fieldmesh-')}.in`;
  copyFileSync(from, join(out, file));
  return { program, name, file };
}

const examples = [];
for (const program of programs) {
  for (const entry of readdirSync(join(root, 'examples', program)).filter(f => f.endsWith('.in')).sort()) {
    examples.push(copyExample(join(root, 'examples', program, entry), program, entry.slice(0, -3)));
  }
}
// "fieldmesh PROGRAM NAME.geo ... -o NAME.in"
const meshReadme = readFileSync(join(root, 'examples/fieldmesh/README.md'), 'utf8');
for (const [, program, name] of meshReadme.matchAll(/^\s+fieldmesh (\w+) \S+\.geo .*-o (\S+)\.in\s*$/gm)) {
  if (!programs.includes(program)) throw new Error(`examples/fieldmesh: unknown program ${program}`);
  examples.push(copyExample(join(root, 'examples/fieldmesh', `${name}.in`), program, `fieldmesh/${name}`));
}
for (const program of programs) {
  if (!examples.some(e => e.program === program)) throw new Error(`no example for ${program}`);
}

const statuses = {};
for (const [tool, page] of Object.entries(pages)) {
  try {
    statuses[tool] = statusTable(readFileSync(join(root, 'docs', `${page}.md`), 'utf8'));
  } catch (e) {
    throw new Error(`docs/${page}.md: ${e.message}`);
  }
}
const dataFiles = readdirSync(join(out, 'data')).filter(f => f.endsWith('.DAT')).sort();
const modules = readdirSync(join(out, 'modules')).filter(f => f.endsWith('.wasm')).map(f => f.slice(0, -5)).sort();
writeFileSync(join(out, 'manifest.json'),
              JSON.stringify({ programs, modules, examples, statuses, dataFiles }, null, 1) + '\n');
