// A run in a worker of its own, so that the page can stop it (terminate) at its time limit; the page
// posts { module, args, stdin, files, outputs } and gets back what run (host.js) returns.
import { run } from './host.js';

self.onmessage = ({ data }) => {
  const result = run(data);
  const transfer = [result.stdout.buffer, result.stderr.buffer, ...Object.values(result.files).map(f => f.buffer)];
  self.postMessage(result, [...new Set(transfer)]);
};
