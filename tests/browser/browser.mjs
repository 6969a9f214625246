// Headless Chromium for the browser tests: Debian's chromium driven by
// playwright-core (npm ci in this folder). When either is missing a test is
// skipped (exit status 77) with a message, unless CI is set: on CI a missing
// browser is a failure.
import fs from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';

import { scratchFolder } from './sample_site.mjs';

const CHROMIUM = '/usr/bin/chromium';
const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-dev-shm-usage',
];

// playwright-core's Chromium driver; exits the test when it cannot be had.
async function loadBrowserDriver() {
  const missing = [];
  if (!fs.existsSync(CHROMIUM)) missing.push(`${CHROMIUM} (apt-get install chromium)`);
  let driver = null;
  try {
    driver = (await import('playwright-core')).chromium;
  } catch {
    missing.push(`playwright-core (npm ci in ${path.dirname(new URL(import.meta.url).pathname)})`);
  }
  if (missing.length > 0) {
    const message = `browser test: missing ${missing.join(' and ')}`;
    if (process.env.CI) {
      console.error(`${message}; CI must have them`);
      process.exit(1);
    }
    console.log(`${message}: skipped`);
    process.exit(77);
  }
  return driver;
}

// A browser with its own profile in `profile`, pages of 800 x 600.
function launchBrowser(driver, profile) {
  return driver.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 800, height: 600 },
  });
}

// The browser of a test file, set up around its tests: before them,
// `generate()` makes what they look at (an object whose `root` is the
// scratch folder it is in) and the browser starts with a profile of its own;
// after them the browser closes and the scratch folders go, those the tests
// add to `scratch` too. Exits the test when the browser cannot be had. Its
// `made` and `context` are set once the tests run.
export async function browserSession(generate) {
  const driver = await loadBrowserDriver();
  const session = { made: undefined, context: undefined, scratch: [] };
  before(async () => {
    session.made = generate();
    session.scratch.push(session.made.root);
    const profile = scratchFolder('ombrelta-chromium-');
    session.scratch.push(profile);
    session.context = await launchBrowser(driver, profile);
  });
  after(async () => {
    await session.context?.close();
    for (const folder of session.scratch) fs.rmSync(folder, { recursive: true, force: true });
  });
  return session;
}
