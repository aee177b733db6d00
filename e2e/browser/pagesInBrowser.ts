// The set-up every browser test file shares: the built pages served on the loopback address and
// Chromium with a fresh profile, both started before the file's tests and ended after them.
import type { BrowserContext } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import { launchBrowser, pagesDir, serveStatic, type Browser, type BrowserOptions, type StaticServer } from './harness';

export interface PagesInBrowser {
  // The address the pages are served from, and the browser to open them in.
  readonly origin: string;
  readonly context: BrowserContext;
}

export function pagesInBrowser(options: BrowserOptions = {}): PagesInBrowser {
  let server: StaticServer | undefined;
  let browser: Browser | undefined;
  beforeAll(async () => {
    server = await serveStatic(pagesDir());
    browser = await launchBrowser(options);
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });
  const started = () => {
    if (!server || !browser) throw new Error('the pages are served only while the file\u2019s tests run');
    return { server, browser };
  };
  return {
    get origin() {
      return started().server.origin;
    },
    get context() {
      return started().browser.context;
    },
  };
}
