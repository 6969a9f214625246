// In a real browser, the web copy of a phone's video: a gallery folder with
// a picture and a 2-second HEVC .MOV recorded on its side (rotated by 90),
// ombrelta-copies then ombrelta run in it; the page's table links to the
// .mp4, which plays: its video reaches canplay, upright, as long as the clip.
//
// Usage: node videos.test.mjs OMBRELTA_COPIES_BINARY EXAMPLES_FOLDER
//
// ombrelta-copies finds ffmpeg on the PATH; the index program is the
// ombrelta beside it. Needs Debian's chromium and `npm ci` in this folder
// (see browser.mjs).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { browserSession } from './browser.mjs';
import { inScratchFolder, run } from './sample_site.mjs';

const [copies, examples] = process.argv.slice(2).map((arg) => path.resolve(arg));
if (!copies || !examples) {
  console.error('usage: node videos.test.mjs OMBRELTA_COPIES_BINARY EXAMPLES_FOLDER');
  process.exit(2);
}

// 2 s of 320x240 HEVC with sound, stored with a rotation of 90 degrees: a
// phone held upright. (ffmpeg 5.1 writes a rotation only when it copies
// streams.)
function makeClip(file) {
  const plain = `${file}.plain.mov`;
  const quiet = ['-hide_banner', '-v', 'error', '-nostdin', '-y'];
  run('ffmpeg', [...quiet, '-f', 'lavfi', '-i', 'testsrc2=size=320x240:rate=30:duration=2',
    '-f', 'lavfi', '-i', 'sine=frequency=440:duration=2', '-c:v', 'libx265', '-preset', 'ultrafast',
    '-x265-params', 'log-level=error', '-tag:v', 'hvc1', '-c:a', 'aac', '-shortest', plain],
  path.dirname(file));
  run('ffmpeg', [...quiet, '-i', plain, '-c', 'copy', '-metadata:s:v:0', 'rotate=90', file], path.dirname(file));
  fs.unlinkSync(plain);
}

const session = await browserSession(() => inScratchFolder('ombrelta-videos-', (root) => {
  const gallery = path.join(root, 'phone');
  fs.mkdirSync(gallery);
  fs.writeFileSync(path.join(gallery, 'index.txt'), 'A walk\r\n', 'latin1');
  fs.copyFileSync(path.join(examples, 'gallery', 'beach.jpg'), path.join(gallery, 'beach.jpg'));
  makeClip(path.join(gallery, 'IMG_0004.MOV'));
  const console = run(copies, [], gallery) + run(path.join(path.dirname(copies), 'ombrelta'), [], gallery);
  return { root, gallery, console };
}));

test('the table links to the web copy, which plays upright for its whole length', async () => {
  const { gallery } = session.made;
  const page = await session.context.newPage();
  await page.goto(pathToFileURL(path.join(gallery, 'index.html')).href);
  const links = await page.locator('a[href$=".mp4"]').evaluateAll((as) => as.map((a) => a.href));
  assert.deepEqual(links.map((href) => path.basename(new URL(href).pathname)), ['IMG_0004.mp4']);

  await page.goto(links[0]);
  const shown = await page.evaluate(() => new Promise((done) => {
    const video = document.querySelector('video');
    if (!video) return done({ problem: 'no video element' });
    const report = () => done({ duration: video.duration, width: video.videoWidth, height: video.videoHeight });
    if (video.readyState >= HTMLMediaElement.HAVE_FUTURE_DATA) return report();
    video.addEventListener('canplay', report);
    video.addEventListener('error', () => done({ problem: `error ${video.error?.code}` }));
    setTimeout(() => done({ problem: `no canplay in 10 s (ready state ${video.readyState})` }), 10000);
  }));
  await page.close();
  assert.equal(shown.problem, undefined, shown.problem);
  assert.ok(Math.abs(shown.duration - 2) < 0.1, `duration ${shown.duration}`);
  assert.deepEqual([shown.width, shown.height], [240, 320]);
});
