// A phone's folder in a real browser: HEIC pictures, one beside the JPEG the
// phone kept of it, and a screenshot with transparency, made into a gallery
// by ombrelta-copies and ombrelta. Every picture shows, every link leads to
// a file of the folder, and the screenshot is white where it was
// transparent. Writes the screenshot of the page the README shows.
//
// Usage: node phone.test.mjs OMBRELTA_BINARY COPIES_BINARY EXAMPLES_FOLDER SCREENSHOT_FOLDER
//
// The sources are made with the vips program from the bundled sample's
// photographs. Needs Debian's chromium and `npm ci` in this folder (see
// browser.mjs).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { browserSession } from './browser.mjs';
import { checkPage, slidePage } from './check_pages.mjs';
import { inScratchFolder, run } from './sample_site.mjs';

const [binary, copies, examples, screenshots] = process.argv.slice(2).map((arg) => path.resolve(arg));
if (!binary || !copies || !examples || !screenshots) {
  console.error('usage: node phone.test.mjs OMBRELTA_BINARY COPIES_BINARY EXAMPLES_FOLDER SCREENSHOT_FOLDER');
  process.exit(2);
}

// The pictures the gallery shows, in name order.
const SHOWN = ['IMG_0001.jpg', 'IMG_0002.jpg', 'IMG_0003.JPG', 'Screenshot.jpg'];

// The phone's folder, its renditions, copies and pages made.
function generatePhone() {
  return inScratchFolder('ombrelta-phone-', (root) => {
    const phone = path.join(root, 'phone');
    fs.mkdirSync(phone);
    fs.writeFileSync(path.join(phone, 'index.txt'), 'From my phone\r\nPictures as the phone took them.\r\n');
    const photo = (name) => path.join(examples, 'gallery', name);
    const heic = [
      ['beach.jpg', 'IMG_0001'],
      ['harbour.jpg', 'IMG_0002'],
      ['dunes.jpg', 'IMG_0003'],
    ];
    for (const [from, name] of heic) {
      run('vips', ['thumbnail', photo(from), `${name}.png`, '1200'], phone);
      run('vips', ['heifsave', `${name}.png`, `${name}.HEIC`, '--compression', 'hevc'], phone);
      fs.rmSync(path.join(phone, `${name}.png`));
    }
    // The JPEG the phone kept beside IMG_0003.HEIC.
    run('vips', ['thumbnail', photo('dunes.jpg'), 'IMG_0003.JPG', '1200'], phone);
    // A screenshot whose right half is transparent.
    run('vips', ['thumbnail', photo('harbour.jpg'), 'left.v', '180', '--height', '640', '--size', 'force'], phone);
    run('vips', ['bandjoin_const', 'left.v', 'opaque.v', '255'], phone);
    run('vips', ['embed', 'opaque.v', 'Screenshot.PNG', '0', '0', '360', '640', '--extend', 'background', '--background', '0 0 0 0'], phone);
    for (const name of ['left.v', 'opaque.v']) fs.rmSync(path.join(phone, name));
    const console = run(copies, [], phone) + run(binary, [], phone);
    return { root, phone, console };
  });
}

const session = await browserSession(() => generatePhone());

test('every picture of the phone gallery and of its slideshow loads', async () => {
  const { phone, console } = session.made;
  const problems = [];
  for (const name of ['index.html', ...SHOWN.map((_, i) => slidePage(i + 1))]) {
    problems.push(...(await checkPage(session.context, phone, name, phone)));
  }
  assert.deepEqual(problems, [], `console of the runs:\n${console}`);
  const page = await session.context.newPage();
  try {
    await page.goto(pathToFileURL(path.join(phone, 'index.html')).href);
    const shown = await page.$$eval('img', (all) => all.map((img) => img.getAttribute('src')));
    assert.deepEqual(shown, SHOWN.map((name) => `thumbs/${name}`));
  } finally {
    await page.close();
  }
});

// The colour of the pixel at `x`, `y` of the PNG picture `file`.
function colourAt(file, x, y) {
  return run('vips', ['getpoint', file, String(x), String(y)], path.dirname(file)).trim().split(/\s+/).map(Number);
}

test('the screenshot is white where it was transparent, and the page is shot for the README', async () => {
  fs.mkdirSync(screenshots, { recursive: true });
  const page = await session.context.newPage();
  try {
    await page.goto(pathToFileURL(path.join(session.made.phone, 'index.html')).href);
    const shot = path.join(screenshots, 'phone-screenshot-thumbnail.png');
    // The thumbnail, 90 x 160 inside its border of 1 pixel.
    await page.locator('img[src="thumbs/Screenshot.jpg"]').screenshot({ path: shot });
    const right = colourAt(shot, 70, 80);
    const left = colourAt(shot, 20, 80);
    assert.ok(right.every((channel) => channel >= 245), `right half ${right}, expected white`);
    assert.ok(left.some((channel) => channel < 200), `left half ${left}, expected the picture`);
    await page.screenshot({ path: path.join(screenshots, 'phone-index.png'), fullPage: true });
  } finally {
    await page.close();
  }
  console.log(`screenshots written to ${screenshots}`);
});
