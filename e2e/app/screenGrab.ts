// Reading the X screen in app tests: the native preview picture is only there, never in the page's
// own snapshot. Areas come back as raw RGB bytes and are kept as PNGs for a person to look at.
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { expect } from 'vitest';
import { SCREENSHOT_DIR, type Area } from './editorTest';

/** An area of the X screen of `env`'s display as raw RGB, also saved as <screenshots>/<name>. */
export function grabScreenArea(env: NodeJS.ProcessEnv, area: Area, name: string): Buffer {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const file = join(SCREENSHOT_DIR, name);
  const grab = spawnSync('import', ['-window', 'root', '-crop', `${area.width}x${area.height}+${area.x}+${area.y}`, '+repage', file], { env, timeout: 60_000 });
  expect(grab.status, grab.stderr?.toString()).toBe(0);
  const out = spawnSync('ffmpeg', ['-v', 'error', '-i', file, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 64 * 1024 * 1024 });
  expect(out.status).toBe(0);
  return out.stdout;
}

/** How far the values spread: a flat fill is near 0, a picture well above 20. */
export function spread(a: Buffer): number {
  let sum = 0;
  for (const value of a) sum += value;
  const mean = sum / Math.max(1, a.length);
  let squares = 0;
  for (const value of a) squares += (value - mean) ** 2;
  return Math.sqrt(squares / Math.max(1, a.length));
}

/** The mean absolute difference of two equally sized grabs. */
export function meanDifference(a: Buffer, b: Buffer): number {
  let sum = 0;
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; i += 1) sum += Math.abs(a[i] - b[i]);
  return sum / Math.max(1, length);
}
