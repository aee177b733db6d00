// The timeline lab page for browser tests and the panel benchmark: built once into a temporary folder
// and served on the loopback address like the pages.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { afterAll, beforeAll } from 'vitest';
import { launchBrowser, serveStatic, type Browser, type StaticServer } from './harness';

export async function buildTimelineLab(): Promise<{ dir: string; remove(): void }> {
  const dir = mkdtempSync(join(tmpdir(), 'korvel-timeline-lab-'));
  const previous = process.env.KORVEL_LAB_OUT;
  process.env.KORVEL_LAB_OUT = dir;
  try {
    await build({ configFile: fileURLToPath(new URL('../../bench/timeline/lab.vite.config.ts', import.meta.url)), logLevel: 'warn' });
  } finally {
    if (previous === undefined) delete process.env.KORVEL_LAB_OUT;
    else process.env.KORVEL_LAB_OUT = previous;
  }
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export interface TimelineLabSuite {
  // The lab page's origin on the loopback address, the browser, and where screenshots go.
  readonly server: StaticServer;
  readonly browser: Browser;
  readonly shots: string;
}

// Builds and serves the lab page and starts Chromium once for a test file, and takes them down after
// its last test. Screenshots go to <build>/test-output/<shotsFolder>.
export function timelineLabSuite(shotsFolder: string): TimelineLabSuite {
  let lab: Awaited<ReturnType<typeof buildTimelineLab>> | undefined;
  let server: StaticServer | undefined;
  let browser: Browser | undefined;
  const shots = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', shotsFolder);
  beforeAll(async () => {
    lab = await buildTimelineLab();
    server = await serveStatic(lab.dir);
    browser = await launchBrowser();
    mkdirSync(shots, { recursive: true });
  }, 120_000);
  afterAll(async () => {
    await browser?.close();
    await server?.close();
    lab?.remove();
  });
  const started = <T>(value: T | undefined): T => {
    if (value === undefined) throw new Error('the timeline lab runs only while the file\u2019s tests run');
    return value;
  };
  return {
    get server() {
      return started(server);
    },
    get browser() {
      return started(browser);
    },
    shots,
  };
}
