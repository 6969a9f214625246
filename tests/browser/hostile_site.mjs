// A small folder of names that a browser reads as something else when they
// stand raw in a link, made at test time in a scratch folder (no such names
// are committed), with ombrelta run in it.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { inScratchFolder } from './sample_site.mjs';

// A picture of one white pixel; browsers take an image by its bytes, not by
// the type its name gives.
const PIXEL = Buffer.from(
  '47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b',
  'hex',
);

export const LONG_NAME = `${'l'.repeat(246)}.jpg`; // "thumbs/" and it make 257 bytes

// Pictures; each with a smaller copy in thumbs/ when marked.
const PICTURES = [
  { name: 'n#1.jpg' }, // raw, a browser asks for "n"
  { name: 'p%41.gif' }, // raw, for "pA.gif"
  { name: 'q?x.jpg' }, // raw, for "q"
  { name: 'javascript:alert(document.cookie).jpg', copy: true }, // raw, a script
  { name: '\\\\evil.example\\pixel.gif' }, // raw, a picture of another machine
  { name: 'two words.jpg' },
  { name: ' lead.jpg' }, // raw, the blank is trimmed
  { name: 'trail.jpg ' },
  { name: LONG_NAME, copy: true }, // cut at 255 bytes, thumbs/lll...l.j
];

const DOCUMENTS = {
  'n#1.txt': 'notes\n',
  'javascript:x.txt': 'text\n',
  'p%41.doc': 'document\n',
  'thumbs/a#b?.htm': '<html><head><title>Hash and question</title></head></html>\n',
};

export const HOSTILE = {
  pictures: PICTURES.length,
  heading: 'Hostile names',
  tableLinks: ['zdia0001.html', './javascript:x.txt', 'n%231.txt', 'p%2541.doc', 'thumbs/a%23b%3F.htm'],
};

// Makes the folder in a scratch folder and runs `binary` in it; returns the
// scratch root, the folder (its gallery/) and the run's console output.
export function generateHostileSite(binary) {
  return inScratchFolder('ombrelta-hostile-', (root) => {
    const gallery = path.join(root, 'gallery');
    fs.mkdirSync(path.join(gallery, 'thumbs'), { recursive: true });
    fs.writeFileSync(path.join(gallery, 'index.txt'), `${HOSTILE.heading}\n`);
    for (const picture of PICTURES) {
      // The picture is larger than its copy, so that the copy is shown.
      fs.writeFileSync(path.join(gallery, picture.name), Buffer.concat([PIXEL, Buffer.alloc(64)]));
      if (picture.copy) fs.writeFileSync(path.join(gallery, 'thumbs', picture.name), PIXEL);
    }
    for (const [name, text] of Object.entries(DOCUMENTS)) fs.writeFileSync(path.join(gallery, name), text);
    const run = spawnSync(binary, [], { cwd: gallery, stdio: ['ignore', 'pipe', 'pipe'] });
    if (run.error) throw run.error;
    if (run.status !== 0) {
      throw new Error(`ombrelta ended with status ${run.status}:\n${run.stdout}${run.stderr}`);
    }
    return { root, gallery, console: run.stdout.toString('latin1') };
  });
}
