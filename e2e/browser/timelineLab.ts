// The timeline lab page for browser tests and the panel benchmark: built once into a temporary folder
// and served on the loopback address like the pages.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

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
