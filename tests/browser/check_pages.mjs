// The checks a person would make by clicking through a generated gallery:
// every picture shows, every link leads to a file of the site (no other
// scheme such as javascript:, no other machine, nothing outside the site's
// folder tree), the slideshow walks from the first page to the last and back,
// and Exit returns to the index page. They collect problems instead of
// stopping at the first, so a broken copy can be shown to fail them.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// "zdia0001.html" for page 1.
export function slidePage(number) {
  return `zdia${String(number).padStart(4, '0')}.html`;
}

function fileName(url) {
  return decodeURIComponent(new URL(url).pathname.split('/').pop());
}

// True when `url` names an existing regular file, letter case exact.
function isFile(url) {
  if (!url.startsWith('file:')) return false;
  try {
    return fs.statSync(fileURLToPath(url)).isFile();
  } catch {
    return false;
  }
}

// True when `url` is a file address inside the folder `tree`.
function inTree(url, tree) {
  if (!url.startsWith('file:')) return false;
  try {
    const file = fileURLToPath(url);
    return file.startsWith(tree + path.sep);
  } catch {
    return false; // a file address naming another machine
  }
}

// Checks the pictures and links of the page shown now against the site's
// folder `tree`; returns them.
export async function checkShownPage(page, tree, problems) {
  const where = fileName(page.url());
  const images = await page.$$eval('img', (all) =>
    all.map((img) => ({
      src: img.getAttribute('src'),
      url: img.src,
      loaded: img.complete && img.naturalWidth > 0,
      // As laid out, without the border.
      width: img.width,
      height: img.height,
    })),
  );
  for (const img of images) {
    if (!inTree(img.url, tree)) problems.push(`${where}: picture ${img.src} is off the site (${img.url})`);
    if (!img.loaded) problems.push(`${where}: picture ${img.src} did not load`);
  }
  const links = await page.$$eval('a[href]', (all) =>
    all.map((a) => ({ href: a.getAttribute('href'), url: a.href, inTable: a.closest('table') !== null })),
  );
  for (const link of links) {
    if (!inTree(link.url, tree)) {
      problems.push(`${where}: link ${link.href} is off the site (${link.url})`);
    } else if (!isFile(link.url)) {
      problems.push(`${where}: link ${link.href} leads to no file`);
    }
  }
  return { images, links };
}

// Clicks the one link labelled `label` and checks that it opened `target`.
export async function follow(page, label, target, problems) {
  const where = fileName(page.url());
  const link = page.locator('a', { hasText: label });
  const count = await link.count();
  if (count !== 1) {
    problems.push(`${where}: ${count} links labelled ${label}, expected one`);
    return false;
  }
  await link.click();
  await page.waitForLoadState('load');
  const now = fileName(page.url()) || page.url();
  if (now !== target || !isFile(page.url())) {
    problems.push(`${where}: ${label} opened ${now}, expected the file ${target}`);
    return false;
  }
  return true;
}

async function hasLink(page, label) {
  return (await page.locator('a', { hasText: label }).count()) > 0;
}

async function checkIndex(page, gallery, expected, problems) {
  await page.goto(pathToFileURL(path.join(gallery, 'index.html')).href);
  const heading = await page.locator('h2').allTextContents();
  if (heading.join('|') !== expected.heading) {
    problems.push(`index.html: heading ${JSON.stringify(heading)}, expected ${expected.heading}`);
  }
  const { images, links } = await checkShownPage(page, expected.tree, problems);
  if (images.length !== expected.pictures) {
    problems.push(`index.html: ${images.length} pictures in the gallery, expected ${expected.pictures}`);
  }
  // As shown on the page: made by ombrelta-copies, every thumbnail is as
  // high as asked, and a portrait is upright.
  for (const img of expected.thumbnailHeight ? images : []) {
    if (img.height !== expected.thumbnailHeight) {
      problems.push(`index.html: ${img.src} is ${img.height} px high, expected ${expected.thumbnailHeight}`);
    }
    if (expected.portraits.includes(img.src) !== img.height > img.width) {
      problems.push(`index.html: ${img.src} is shown ${img.width} x ${img.height}`);
    }
  }
  const tableLinks = links.filter((link) => link.inTable).map((link) => link.href);
  if (tableLinks.join(' ') !== expected.tableLinks.join(' ')) {
    problems.push(`index.html: table links ${tableLinks.join(' ')}, expected ${expected.tableLinks.join(' ')}`);
  }
}

// One slideshow page: one picture, and a Back button on all but the first.
async function checkSlide(page, number, tree, problems) {
  const { images } = await checkShownPage(page, tree, problems);
  if (images.length !== 1) problems.push(`${slidePage(number)}: ${images.length} pictures, expected one`);
  if ((await hasLink(page, 'Back')) !== number > 1) {
    problems.push(`${slidePage(number)}: Back button ${number > 1 ? 'missing' : 'on the first page'}`);
  }
}

// From the index page: Slideshow, Next to the last page, Back to the first,
// Exit to the index page.
async function walkSlideshow(page, expected, problems) {
  if (!(await follow(page, 'Slideshow', slidePage(1), problems))) return;
  let number = 1;
  await checkSlide(page, number, expected.tree, problems);
  while (number < expected.pictures + 1 && (await hasLink(page, 'Next'))) {
    if (!(await follow(page, 'Next', slidePage(number + 1), problems))) return;
    number += 1;
    await checkSlide(page, number, expected.tree, problems);
  }
  if (number !== expected.pictures) {
    problems.push(`the slideshow ends at ${slidePage(number)}, expected ${slidePage(expected.pictures)}`);
  }
  while (number > 1) {
    if (!(await follow(page, 'Back', slidePage(number - 1), problems))) return;
    number -= 1;
  }
  if (await follow(page, 'Exit', 'index.html', problems)) {
    if ((await page.locator('h2').count()) !== 1) problems.push('Exit: the index page has no heading');
  }
}

// Runs every check on the generated gallery in `gallery`; returns the list of
// problems found, empty when the gallery passes. Its site is the folder
// `expected.tree`, by default the gallery's parent folder (whose pages the
// index links to).
export async function checkSample(context, gallery, expected) {
  const problems = [];
  const page = await context.newPage();
  const site = { tree: path.dirname(gallery), ...expected };
  try {
    await checkIndex(page, gallery, site, problems);
    await walkSlideshow(page, site, problems);
  } catch (error) {
    problems.push(`stopped: ${String(error.message).split('\n')[0]}`);
  } finally {
    await page.close();
  }
  return problems;
}

// The checks of the pictures and links of one page of the gallery alone;
// returns the problems found.
export async function checkPage(context, gallery, name, tree) {
  const problems = [];
  const page = await context.newPage();
  try {
    await page.goto(pathToFileURL(path.join(gallery, name)).href);
    await checkShownPage(page, tree, problems);
  } catch (error) {
    problems.push(`stopped: ${String(error.message).split('\n')[0]}`);
  } finally {
    await page.close();
  }
  return problems;
}
