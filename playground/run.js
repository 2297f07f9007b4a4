// Runs a compiled module in a worker of its own: one worker per run, terminated when the run ends or when
// it has not ended within the time limit, so that a run that never ends leaves the page as it was.
//
// start returns { result, cancel }: result resolves to what the worker hands back (host.js), or to
// { stopped: true } at the time limit or on cancel, or to { crash } when the worker itself failed.
//
// A worker takes some tens of milliseconds to start and load its scripts, many times a program's run, so
// the workers of the next runs are started ahead, while the page waits: two, for a program's run and
// fieldplot's after it.
const spares = [];
const spareCount = 2;

function newWorker() { return new Worker(new URL('./worker.js', import.meta.url), { type: 'module' }); }

export function prepare() { while (spares.length < spareCount) spares.push(newWorker()); }

export function start(module, { args, stdin, files = {}, outputs = [], limitMs }) {
  const worker = spares.shift() ?? newWorker();
  prepare();
  let settle;
  const result = new Promise(resolve => { settle = resolve; });
  const end = value => { clearTimeout(timer); worker.terminate(); settle(value); };
  const timer = setTimeout(() => end({ stopped: true }), limitMs);
  worker.onmessage = ({ data }) => end(data);
  worker.onerror = event => {
    event.preventDefault();
    end({ crash: `the worker failed: ${event.message || 'its script could not be loaded'}` });
  };
  worker.onmessageerror = () => end({ crash: 'the result of the run could not be handed back to the page' });
  // Each file its own copy: the worker owns what it is given.
  const copies = Object.fromEntries(Object.entries(files).map(([name, data]) => [name, data.slice()]));
  worker.postMessage({ module, args, stdin, files: copies, outputs });
  return { result, cancel: () => end({ stopped: true, cancelled: true }) };
}
