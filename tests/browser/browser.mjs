// Headless Chromium for the browser tests: Debian's chromium driven by
// playwright-core (npm ci in this folder). When either is missing a test is
// skipped (exit status 77) with a message, unless CI is set: on CI a missing
// browser is a failure.
import fs from 'node:fs';
import path from 'node:path';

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
export async function loadBrowserDriver() {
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
export function launchBrowser(driver, profile) {
  return driver.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 800, height: 600 },
  });
}
