// The WASI host of the page: one run of one WebAssembly module of the suite, on bytes in and bytes out.
// run takes { module, args, stdin, files, outputs }: a compiled WebAssembly.Module, its arguments, the bytes
// of its standard input, the files of its current directory (name to bytes) and the names of the files to
// hand back. It returns { status, crash, ms, stdout, stderr, files }: status is the exit status of
// proc_exit (0 for a return from _start), crash, when set, says why the module ended without one, and ms
// is the time of the run from the instantiation of the module to its end.
import { WASI, Fd, File, OpenFile, PreopenDirectory, wasi } from './vendor/browser_wasi_shim/index.js';

// Standard output and error: kept as the bytes written, and a regular file to the module, so that the
// programs write in file mode (a blank before each line and CR LF after it), as into a file or a pipe.
class Capture extends Fd {
  constructor() { super(); this.chunks = []; }
  fd_fdstat_get() { return { ret: wasi.ERRNO_SUCCESS, fdstat: new wasi.Fdstat(wasi.FILETYPE_REGULAR_FILE, 0) }; }
  fd_write(data) { this.chunks.push(data); return { ret: wasi.ERRNO_SUCCESS, nwritten: data.byteLength }; }
  bytes() {
    const all = new Uint8Array(this.chunks.reduce((n, c) => n + c.byteLength, 0));
    let at = 0;
    for (const c of this.chunks) { all.set(c, at); at += c.byteLength; }
    return all;
  }
}

export function run({ module, args, stdin, files, outputs }) {
  const stdout = new Capture();
  const stderr = new Capture();
  const cwd = new PreopenDirectory('.', Object.entries(files).map(([name, data]) => [name, new File(data)]));
  // The library logs every call unless told not to.
  const host = new WASI(args, [], [new OpenFile(new File(stdin, { readonly: true })), stdout, stderr, cwd],
                        { debug: false });
  let status = null;
  let crash = null;
  const began = performance.now();
  try {
    const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: host.wasiImport });
    status = host.start(instance);
  } catch (e) {
    crash = e instanceof WebAssembly.RuntimeError ? `the module trapped: ${e.message}`
                                                  : `the module failed: ${e && e.message ? e.message : e}`;
  }
  const written = {};
  for (const name of outputs) {
    const entry = cwd.dir.contents.get(name);
    if (entry instanceof File) written[name] = entry.data;
  }
  const ms = performance.now() - began;
  return { status, crash, ms, stdout: stdout.bytes(), stderr: stderr.bytes(), files: written };
}

