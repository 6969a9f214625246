// In a real browser, a folder of names that mean something else in an
// address: every picture loads and every link leads to its own file of the
// folder, with no other scheme and no address off the folder's tree.
//
// Usage: node hostile_names.test.mjs OMBRELTA_BINARY
//
// Needs Debian's chromium and `npm ci` in this folder (see browser.mjs).
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';

import { browserSession } from './browser.mjs';
import { checkPage, checkSample, slidePage } from './check_pages.mjs';
import { generateHostileSite, HOSTILE, LONG_NAME } from './hostile_site.mjs';
import { brokenCopy } from './sample_site.mjs';

const [binary] = process.argv.slice(2).map((arg) => path.resolve(arg));
if (!binary) {
  console.error('usage: node hostile_names.test.mjs OMBRELTA_BINARY');
  process.exit(2);
}

const session = await browserSession(() => generateHostileSite(binary));

// The site is the folder itself: nothing may lead out of it.
const expected = () => ({ ...HOSTILE, tree: session.made.gallery });

test('every picture and link of a folder of hostile names leads to its own file', async () => {
  const problems = await checkSample(session.context, session.made.gallery, expected());
  assert.deepEqual(problems, [], `console of the run:\n${session.made.console}`);
});

// Each control puts back one link as it was written raw (or cut): the checks
// must catch it, or they would pass the pages this folder was made against.
const RAW_LINKS = [
  { page: 'index.html', from: 'src="n%231.jpg"', to: 'src="n#1.jpg"', caught: 'n#1.jpg' },
  { page: 'index.html', from: 'src="p%2541.gif"', to: 'src="p%41.gif"', caught: 'p%41.gif' },
  { page: 'index.html', from: 'src="q%3Fx.jpg"', to: 'src="q?x.jpg"', caught: 'q?x.jpg' },
  { page: 'index.html', from: 'src="%20lead.jpg"', to: 'src=" lead.jpg"', caught: ' lead.jpg' },
  { page: 'index.html', from: 'href="./javascript:x.txt"', to: 'href="javascript:x.txt"', caught: 'javascript:x.txt' },
  {
    page: slidePage(1),
    from: 'src="%20lead.jpg"',
    to: 'src=" lead.jpg"',
    caught: ' lead.jpg',
  },
  {
    page: slidePage(2),
    from: 'src="%5C%5Cevil.example%5Cpixel.gif"',
    to: 'src="\\\\evil.example\\pixel.gif"',
    caught: 'evil.example',
  },
  {
    page: slidePage(3),
    from: 'href="./javascript:alert(document.cookie).jpg"',
    to: 'href="javascript:alert(document.cookie).jpg"',
    caught: 'javascript:alert',
  },
  {
    page: 'index.html',
    from: `src="thumbs/${LONG_NAME}"`,
    to: `src="${`thumbs/${LONG_NAME}`.slice(0, 255)}"`,
    caught: 'l.j',
  },
];

for (const raw of RAW_LINKS) {
  test(`a raw link (${raw.to} in ${raw.page}) fails the checks`, async () => {
    const copy = brokenCopy(session.made, raw.page, raw.from, raw.to);
    session.scratch.push(copy.root);
    const problems = await checkPage(session.context, copy.gallery, raw.page, copy.gallery);
    assert.ok(
      problems.some((problem) => problem.includes(raw.caught)),
      `expected a problem naming ${raw.caught}, got: ${JSON.stringify(problems)}`,
    );
  });
}
