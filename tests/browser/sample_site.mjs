// The generated sample: a scratch copy of examples/ with ombrelta-copies and
// ombrelta run in its gallery/, as scripts/sample does it.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Makes a fresh temporary folder whose name starts with `prefix`.
export function scratchFolder(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Calls `fill(root)` on a fresh scratch folder and returns its result; the
// folder is removed again when `fill` throws.
export function inScratchFolder(prefix, fill) {
  const root = scratchFolder(prefix);
  try {
    return fill(root);
  } catch (error) {
    fs.rmSync(root, { recursive: true, force: true });
    throw error;
  }
}

// Runs `program` with `args` in `folder`, standard input from /dev/null;
// returns its console output.
export function run(program, args, folder) {
  const done = spawnSync(program, args, { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] });
  if (done.error) throw done.error;
  const console = `${done.stdout}${done.stderr}`;
  if (done.status !== 0) throw new Error(`${program} ended with status ${done.status}:\n${console}`);
  return console;
}

// Runs `program` in `folder` with standard input from /dev/null (the
// sample's case warning waits for Enter); returns its standard output.
function runIn(folder, program) {
  const run = spawnSync(program, [], { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] });
  if (run.error) throw run.error;
  if (run.status !== 0) {
    throw new Error(`${program} ended with status ${run.status}:\n${run.stdout}${run.stderr}`);
  }
  return run.stdout.toString('latin1');
}

// Copies `examples` into a scratch folder and runs `copies` (ombrelta-copies,
// when given), then `binary` in its gallery/. Returns the gallery folder and
// the runs' console output.
export function generateSample(binary, examples, copies) {
  return inScratchFolder('ombrelta-browser-', (root) => {
    fs.cpSync(examples, root, { recursive: true, preserveTimestamps: true });
    const gallery = path.join(root, 'gallery');
    const made = copies ? runIn(gallery, copies) : '';
    return { root, gallery, console: made + runIn(gallery, binary) };
  });
}

// Copies a generated sample (its whole root, so that the parent page comes
// along) and replaces `from` by `to` in one page of the copy's gallery.
// Throws when the page does not hold `from`: a control that breaks nothing
// would prove nothing.
export function brokenCopy(sample, page, from, to) {
  return inScratchFolder('ombrelta-broken-', (root) => {
    fs.cpSync(sample.root, root, { recursive: true });
    const gallery = path.join(root, 'gallery');
    const file = path.join(gallery, page);
    const text = fs.readFileSync(file, 'latin1');
    if (!text.includes(from)) throw new Error(`${page} does not hold ${from}`);
    fs.writeFileSync(file, text.replace(from, to), 'latin1');
    return { root, gallery };
  });
}
