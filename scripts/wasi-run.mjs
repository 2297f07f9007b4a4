// Runs a WebAssembly program built for WASI as a command of this system: its arguments after the module,
// this process's standard input, output and error, the current directory as its own, and its exit status
// as this process's.
//
//     node --no-warnings scripts/wasi-run.mjs program.wasm [argument...]   (or scripts/wasi-run)
import { readFile } from 'node:fs/promises';
import { argv, exit } from 'node:process';
import { WASI } from 'node:wasi';

const [module, ...args] = argv.slice(2);
const wasi = new WASI({
  version: 'preview1',
  args: [module, ...args],
  env: {},
  preopens: { '.': '.' },
  returnOnExit: true,
});
const instance = await WebAssembly.instantiate(await WebAssembly.compile(await readFile(module)),
                                               wasi.getImportObject());
exit(wasi.start(instance));
