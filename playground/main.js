// The page: choice of program and example, the editor with fieldcheck's findings as one types, the run in
// a worker, its report, standard error, exit status and picture, the downloads and the link.
import { prepare, start } from './run.js';
import { Editor, parseFindings } from './editor.js';

const $ = id => document.getElementById(id);
const params = new URLSearchParams(location.search);
const limitSeconds = Number(params.get('limit')) > 0 ? Number(params.get('limit')) : 10;
const checkDelayMs = 300;
const linkLimit = 32000;  // characters of a link that a static server and the browsers take
const encoder = new TextEncoder();
const decoder = new TextDecoder();

const editor = new Editor($('editor'), $('gutter'), $('findings'));
let manifest;
const modules = {};      // name: WebAssembly.Module, as each one is compiled
let dataFiles = {};      // the universal matrix files, name: bytes
let exampleText = null;  // the text of the chosen example, to tell it from an edited problem
let running = null;
let checking = null;
let checkTimer = 0;
const blobUrls = {};
const loadFailed = new Set();  // the modules that could not be compiled

function setState(state) { document.body.dataset.state = state; }

async function compile(name) {
  const url = `modules/${name}.wasm`;
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  // Compiled as it arrives, where the server gives .wasm its type; from the whole bytes where not.
  if (response.headers.get('Content-Type')?.startsWith('application/wasm')) return WebAssembly.compileStreaming(response);
  return WebAssembly.compile(await response.arrayBuffer());
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

function examplesOf(program) { return manifest.examples.filter(e => e.program === program); }

function fillExamples(program, chosen) {
  const options = examplesOf(program).map(e => new Option(e.name, e.name));
  options.unshift(new Option('(own problem)', ''));
  $('example').replaceChildren(...options);
  $('example').value = chosen ?? '';
}

async function loadExample(program, name) {
  const example = examplesOf(program).find(e => e.name === name);
  if (!example) throw new Error(`${program} has no example "${name}"`);
  exampleText = decoder.decode(await fetchBytes(example.file));
  editor.text = exampleText;
  fillExamples(program, name);
  edited();
}

// --- the findings, as one types ---

function edited() {
  updateLink();
  setDownload('download-problem', encoder.encode(editor.text), `${baseName()}.in`, 'text/plain');
  clearTimeout(checkTimer);
  $('findings').dataset.state = 'pending';
  checkTimer = setTimeout(check, checkDelayMs);
}

async function check() {
  if (!modules.fieldcheck) {
    if (!loadFailed.has('fieldcheck')) { checkTimer = setTimeout(check, checkDelayMs); return; }
    editor.showFindings([], '');
    $('findings-summary').textContent = 'fieldcheck could not be loaded: no findings';
    $('findings').dataset.state = 'done';
    return;
  }
  checking?.cancel();
  const program = $('program').value;
  const run = start(modules.fieldcheck, {
    args: ['fieldcheck', program], stdin: encoder.encode(editor.text), limitMs: limitSeconds * 1000 });
  checking = run;
  $('findings').dataset.state = 'running';
  const result = await run.result;
  if (checking !== run) return;
  checking = null;
  if (result.cancelled) return;
  let { findings, summary } = result.stdout ? parseFindings(decoder.decode(result.stdout)) : { findings: [], summary: '' };
  if (result.stopped) summary = `fieldcheck stopped: it did not end within ${limitSeconds} s`;
  else if (result.crash) summary = `fieldcheck: ${result.crash}`;
  else if (result.status >= 2) summary = decoder.decode(result.stderr).trim() || `fieldcheck ended with status ${result.status}`;
  editor.showFindings(findings, summary);
  $('findings-summary').textContent = summary;
  $('findings').dataset.state = 'done';
}

// --- the run ---

function meaning(tool, status) {
  return manifest.statuses[tool]?.[String(status)] ?? 'a status that the users\' page does not list';
}

// The meaning's first sentence up to its first "; ", without the references to the rest of its page:
// the gist beside the number, the whole text in the tooltip.
function gist(text) {
  return text.split(/; |\. /)[0].replace(/ \(see [^)]*\)/g, '').replace(/: see [^;.]* above$/, '');
}

function setDownload(id, bytes, name, type) {
  const link = $(id);
  if (blobUrls[id]) URL.revokeObjectURL(blobUrls[id]);
  delete blobUrls[id];
  if (!bytes) { link.removeAttribute('href'); return; }
  blobUrls[id] = URL.createObjectURL(new Blob([bytes], { type }));
  link.href = blobUrls[id];
  link.download = name;
  link.textContent = name;
}

// The downloads are named after the example, as the files beside it in examples/ are (ccore.in,
// ccore.txt, ccore.svg), or "problem" for a problem of one's own.
function baseName() { return ($('example').value || 'problem').replace(/^.*\//, ''); }

function showStatus(text, failed) {
  $('status').textContent = text;
  $('status').title = '';
  $('status').classList.toggle('fail', failed);
}

async function runProblem() {
  if (running || !manifest) return;
  const program = $('program').value;
  const problem = encoder.encode(editor.text);
  const base = baseName();
  setState('running');
  $('run').disabled = true;
  $('report').textContent = '';
  $('stderr').textContent = '';
  $('picture').replaceChildren();
  $('picture-messages').textContent = '';
  $('timing').textContent = '';
  for (const id of ['download-report', 'download-svg', 'download-vtu']) setDownload(id, null);
  showStatus(`running ${program}…`, false);
  try {
    if (!modules[program]) throw new Error(`the module of ${program} is not compiled`);
    const began = performance.now();
    running = start(modules[program], { args: [program], stdin: problem, files: dataFiles, limitMs: limitSeconds * 1000 });
    const result = await running.result;
    const took = performance.now() - began;
    if (result.stopped) {
      showStatus(`stopped: ${program} did not end within ${limitSeconds} s; the run was ended`, true);
      $('stderr').textContent = `${program} was stopped after ${limitSeconds} s (link parameter limit=SECONDS sets the limit)`;
      return;
    }
    const report = result.stdout ?? new Uint8Array();
    $('report').textContent = decoder.decode(report);
    $('stderr').textContent = decoder.decode(result.stderr ?? new Uint8Array());
    if (result.crash) {
      showStatus(`crashed: ${program}: ${result.crash}`, true);
      $('stderr').textContent += `${program}: ${result.crash}\n`;
    } else {
      const says = meaning(program, result.status);
      showStatus(`${result.status} — ${gist(says)}`, result.status !== 0);
      $('status').title = says;
    }
    // The program's own time, and that of the whole run with the worker's start.
    $('status').dataset.ms = result.ms?.toFixed(1) ?? '';
    $('status').dataset.totalMs = took.toFixed(1);
    $('timing').textContent = `${program} ran in ${result.ms?.toFixed(1)} ms (${took.toFixed(0)} ms with the worker's start)`;
    setDownload('download-report', report, `${base}.txt`, 'text/plain');
    if (report.length) await plot(report, base);
  } catch (e) {
    showStatus(`crashed: ${e.message}`, true);
    $('stderr').textContent += `${e.message}\n`;
  } finally {
    running = null;
    $('run').disabled = false;
    setState('done');
  }
}

async function plot(report, base) {
  if (!modules.fieldplot) {
    $('picture-messages').textContent = 'This build of the page has no fieldplot module: no picture.';
    return;
  }
  const run = start(modules.fieldplot, {
    args: ['fieldplot', 'report.txt', '-o', 'picture.svg', '--vtu', 'result.vtu'],
    stdin: new Uint8Array(), files: { 'report.txt': report }, outputs: ['picture.svg', 'result.vtu'],
    limitMs: limitSeconds * 1000 });
  running = run;
  const result = await run.result;
  $('picture').dataset.ms = result.ms?.toFixed(1) ?? '';
  const messages = result.stderr ? decoder.decode(result.stderr) : '';
  if (result.stopped) {
    $('picture-messages').textContent = `fieldplot stopped: it did not end within ${limitSeconds} s`;
  } else if (result.crash) {
    $('picture-messages').textContent = `fieldplot: ${result.crash}\n${messages}`;
  } else if (result.status !== 0) {
    $('picture-messages').textContent = `no picture: fieldplot ended with status ${result.status} (${meaning('fieldplot', result.status)})\n${messages}`;
  } else {
    $('picture-messages').textContent = messages;
  }
  const svg = result.files?.['picture.svg'];
  if (svg?.length) {
    const doc = new DOMParser().parseFromString(decoder.decode(svg), 'image/svg+xml');
    if (doc.documentElement.nodeName === 'svg') $('picture').replaceChildren(document.importNode(doc.documentElement, true));
    else $('picture-messages').textContent += 'fieldplot wrote a picture that is not SVG\n';
    setDownload('download-svg', svg, `${base}.svg`, 'image/svg+xml');
  }
  const vtu = result.files?.['result.vtu'];
  if (vtu?.length) setDownload('download-vtu', vtu, `${base}.vtu`, 'application/xml');
}

// --- the link ---

function updateLink() {
  const program = $('program').value;
  const example = $('example').value;
  const query = example && editor.text === exampleText
    ? `program=${encodeURIComponent(program)}&example=${encodeURIComponent(example)}`
    : `program=${encodeURIComponent(program)}&input=${encodeURIComponent(editor.text)}`;
  const href = `index.html?${query}`;
  const tooLong = new URL(href, location.href).href.length > linkLimit;
  if (tooLong) {
    $('link').removeAttribute('href');
    $('link-note').textContent = `The problem is too long for a link (more than ${linkLimit} characters): download it instead (${baseName()}.in).`;
  } else {
    $('link').href = href;
    $('link-note').textContent = '';
  }
  $('link').dataset.tooLong = tooLong;
}

// --- start ---

async function main() {
  manifest = await (await fetch('manifest.json')).json();
  $('program').replaceChildren(...manifest.programs.map(p => new Option(p, p)));
  // A link may name the example alone: the program is then the one it belongs to.
  const owner = manifest.examples.find(e => e.name === params.get('example'))?.program;
  const program = manifest.programs.includes(params.get('program')) ? params.get('program')
                                                                     : owner ?? manifest.programs[0];
  $('program').value = program;
  let runAtOnce = params.has('input');
  prepare();
  // The modules compile while the problem loads and the user reads.
  const names = manifest.modules;
  const compiled = Promise.allSettled(names.map(async n => { modules[n] = await compile(n); }));
  const data = Promise.all(manifest.dataFiles.map(async f => [f, await fetchBytes(`data/${f}`)]));

  if (params.has('input')) {
    exampleText = null;
    editor.text = params.get('input');
    fillExamples(program, '');
    edited();
  } else {
    const name = params.get('example');
    const known = examplesOf(program).some(e => e.name === name);
    await loadExample(program, known ? name : examplesOf(program)[0].name);
    runAtOnce = known;
    if (name !== null && !known) {
      $('stderr').textContent = `${program} has no example "${name}"; the examples are ${examplesOf(program).map(e => e.name).join(', ')}\n`;
    }
  }

  dataFiles = Object.fromEntries(await data);
  const failed = (await compiled).map((r, i) => [names[i], r]).filter(([, r]) => r.status === 'rejected');
  for (const [name] of failed) loadFailed.add(name);
  const took = performance.now();
  document.body.dataset.readyMs = took.toFixed(0);
  if (failed.length) {
    $('load-state').textContent = `Not all modules could be loaded: ${failed.map(([n, r]) => `${n} (${r.reason.message})`).join('; ')}`;
  } else {
    $('load-state').textContent = `Ready in ${took.toFixed(0)} ms.`;
  }
  $('run').disabled = false;
  setState('ready');
  const asked = params.get('program');
  if (asked !== null && asked !== program) {
    $('stderr').textContent += `the link names the program "${asked}", which is none of ${manifest.programs.join(', ')}\n`;
  } else if (runAtOnce) {
    runProblem();
  }
}

$('run').addEventListener('click', runProblem);
$('editor').addEventListener('input', () => {
  if ($('example').value && editor.text !== exampleText) $('example').value = '';
  edited();
});
$('editor').addEventListener('keydown', event => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) { event.preventDefault(); runProblem(); }
});
$('program').addEventListener('change', () => {
  const program = $('program').value;
  // An example follows the program; a problem of one's own stays in the editor.
  if (exampleText !== null && editor.text === exampleText) loadExample(program, examplesOf(program)[0].name);
  else { fillExamples(program, ''); edited(); }
});
$('example').addEventListener('change', () => {
  if ($('example').value) loadExample($('program').value, $('example').value);
});

main().catch(e => {
  $('load-state').textContent = `The page could not start: ${e.message}`;
  showStatus(`crashed: the page could not start: ${e.message}`, true);
  setState('done');
});
