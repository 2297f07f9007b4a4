// Two WASI commands of a few bytes, written out by hand, that stand in for a program on the page where a
// test needs a run that never ends or one that crashes: each exports its memory and _start, and imports
// nothing.
const header = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];
const types = [0x01, 0x04, 0x01, 0x60, 0x00, 0x00];            // one type: () -> ()
const functions = [0x03, 0x02, 0x01, 0x00];                     // one function of that type
const memory = [0x05, 0x03, 0x01, 0x00, 0x01];                  // one memory of one page
const name = (s) => [s.length, ...Buffer.from(s)];
const exportsBody = [0x02, ...name('memory'), 0x02, 0x00, ...name('_start'), 0x00, 0x00];
const exportsSection = [0x07, exportsBody.length, ...exportsBody];
const code = (body) => {
  const fn = [0x00, ...body, 0x0b];                             // no locals, the body, end
  const section = [0x01, fn.length, ...fn];
  return [0x0a, section.length, ...section];
};
const command = (body) => Buffer.from([...header, ...types, ...functions, ...memory, ...exportsSection, ...code(body)]);

// loop br 0 end: runs until it is stopped.
export const endless = command([0x03, 0x40, 0x0c, 0x00, 0x0b]);
// unreachable: traps at its first instruction.
export const trapping = command([0x00]);
