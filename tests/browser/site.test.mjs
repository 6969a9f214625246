// In a real browser, a tree of galleries made by ombrelta-site in one run:
// from the root page the table links lead down to a leaf gallery and
// ../index.html back up, every page on the way shows its pictures and
// links to files of the tree, and the leaf's slideshow walks through.
//
// Usage: node site.test.mjs OMBRELTA_SITE_BINARY EXAMPLES_FOLDER
//
// ombrelta-site runs the ombrelta installed beside it. Needs Debian's
// chromium and `npm ci` in this folder (see browser.mjs).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { browserSession } from './browser.mjs';
import { checkSample, checkShownPage, follow } from './check_pages.mjs';
import { inScratchFolder, run } from './sample_site.mjs';

const [site, examples] = process.argv.slice(2).map((arg) => path.resolve(arg));
if (!site || !examples) {
  console.error('usage: node site.test.mjs OMBRELTA_SITE_BINARY EXAMPLES_FOLDER');
  process.exit(2);
}

// Three levels, each gallery with pictures of the bundled sample.
const GALLERIES = [
  { folder: '', title: 'Our pictures', pictures: ['beach.jpg', 'dunes.jpg'] },
  { folder: '2024', title: 'The year 2024', pictures: ['harbour.jpg'] },
  { folder: '2024/coast', title: 'Along the coast', pictures: ['Lighthouse.jpg', 'pier.jpg', 'sunset.gif'] },
];

// The tree in a scratch folder, with ombrelta-site run once over it, or
// with `byHand` the index program run once in each gallery, root first, as
// one pass of `find -execdir` would.
function generateTree(byHand = false) {
  return inScratchFolder('ombrelta-site-', (root) => {
    const tree = path.join(root, 'site');
    for (const gallery of GALLERIES) {
      const folder = path.join(tree, gallery.folder);
      fs.mkdirSync(folder, { recursive: true });
      fs.writeFileSync(path.join(folder, 'index.txt'), `${gallery.title}\r\n`, 'latin1');
      for (const picture of gallery.pictures) {
        fs.copyFileSync(path.join(examples, 'gallery', picture), path.join(folder, picture));
      }
    }
    let console = byHand ? '' : run(site, [tree], root);
    for (const gallery of byHand ? GALLERIES : []) {
      console += run(path.join(path.dirname(site), 'ombrelta'), [], path.join(tree, gallery.folder));
    }
    return { root, tree, console };
  });
}

const session = await browserSession(() => generateTree());

// Checks the page shown now: its heading, its pictures and links.
async function checkGallery(page, tree, gallery, problems) {
  const heading = (await page.locator('h2').allTextContents()).join('|');
  if (heading !== gallery.title) problems.push(`${page.url()}: heading ${heading}, expected ${gallery.title}`);
  const { images } = await checkShownPage(page, tree, problems);
  if (images.length !== gallery.pictures.length) {
    problems.push(`${gallery.title}: ${images.length} pictures, expected ${gallery.pictures.length}`);
  }
}

// From the root page down the table links to the leaf, and back up;
// returns the problems met.
async function walkDownAndUp(tree) {
  const problems = [];
  const page = await session.context.newPage();
  try {
    await page.goto(pathToFileURL(path.join(tree, 'index.html')).href);
    await checkGallery(page, tree, GALLERIES[0], problems);
    for (const [link, gallery] of [
      ['2024/index.html', GALLERIES[1]],
      ['coast/index.html', GALLERIES[2]],
      ['../index.html', GALLERIES[1]],
      ['../index.html', GALLERIES[0]],
    ]) {
      if (!(await follow(page, link, 'index.html', problems))) break;
      await checkGallery(page, tree, gallery, problems);
    }
  } finally {
    await page.close();
  }
  return problems;
}

test('the table links lead down to a leaf gallery and back up', async () => {
  const { tree, console } = session.made;
  assert.deepEqual(await walkDownAndUp(tree), [], `console of the run:\n${console}`);
});

// The control: one pass of the index program by hand, root first, leaves
// the root's table without the page of 2024, made after it.
test('one pass by hand leaves a table without the pages made after it', async () => {
  const byHand = generateTree(true);
  session.scratch.push(byHand.root);
  const problems = await walkDownAndUp(byHand.tree);
  assert.ok(
    problems.some((problem) => problem.includes('0 links labelled 2024/index.html')),
    `expected the root page to lack 2024/index.html, got: ${JSON.stringify(problems)}`,
  );
});

test("the leaf gallery's page and slideshow", async () => {
  const problems = await checkSample(session.context, path.join(session.made.tree, '2024/coast'), {
    pictures: 3,
    heading: 'Along the coast',
    tableLinks: ['zdia0001.html', '../index.html'],
    thumbnailHeight: 160,
    portraits: ['thumbs/pier.jpg'],
    tree: session.made.tree,
  });
  assert.deepEqual(problems, [], `console of the run:\n${session.made.console}`);
});
