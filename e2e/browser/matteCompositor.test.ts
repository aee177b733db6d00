// The graphics-card track matte against the CPU composite it stands in for, in Chromium's WebGL:
// the same pictures through both give the same pixels within one level of 255.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'rolldown';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, type Browser } from './harness';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

// Runs in the page: random pictures through both composites; answers the largest difference.
const ENTRY = `
import { createMatteCompositor } from ${JSON.stringify(join(root, 'preview/ui/overlays/matteCompositor.ts'))};
import { applyTrackMatte } from ${JSON.stringify(join(root, 'preview/ui/overlays/model/trackMatte.ts'))};
window.compareMattes = (channel, inverted) => {
  const width = 64, height = 48;
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648) * 256;
  const picture = () => { const data = new Uint8ClampedArray(width * height * 4); for (let i = 0; i < data.length; i++) data[i] = random(); return new ImageData(data, width, height); };
  const target = picture(), matte = picture();
  const canvas = document.createElement('canvas');
  const compositor = createMatteCompositor(canvas);
  if (!compositor) return { error: 'no WebGL' };
  if (!compositor.render(target, matte, width, height, { channel, inverted, showSource: false, sourceAboveTarget: false })) return { error: 'render failed' };
  const gl = canvas.getContext('webgl');
  const gpu = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, gpu);
  const cpu = new Uint8ClampedArray(target.data);
  applyTrackMatte(cpu, matte.data, channel, inverted);
  let worst = 0;
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) {
    const g = ((height - 1 - y) * width + x) * 4, c = (y * width + x) * 4;
    const alpha = cpu[c + 3];
    for (let k = 0; k < 3; k++) worst = Math.max(worst, Math.abs(gpu[g + k] - Math.round((cpu[c + k] * alpha) / 255)));
    worst = Math.max(worst, Math.abs(gpu[g + 3] - alpha));
  }
  return { worst };
};
`;

describe('the graphics-card track matte', () => {
  let browser: Browser;
  let script = '';
  beforeAll(async () => {
    const folder = mkdtempSync(join(tmpdir(), 'korvel-matte-'));
    const entry = join(folder, 'entry.ts');
    writeFileSync(entry, ENTRY);
    const bundle = await build({ input: entry, write: false, output: { format: 'iife' } });
    script = bundle.output[0].code;
    rmSync(folder, { recursive: true, force: true });
    browser = await launchBrowser();
  });
  afterAll(async () => browser?.close());

  it.each([
    ['alpha', false],
    ['alpha', true],
    ['luma', false],
    ['luma', true],
  ] as const)('matches the CPU composite for %s, inverted %s', async (channel, inverted) => {
    const page = await browser.context.newPage();
    await page.setContent('<!doctype html><html><body></body></html>');
    await page.addScriptTag({ content: script });
    const answer = await page.evaluate(
      ([c, i]) => (window as unknown as { compareMattes: (c: string, i: boolean) => { worst?: number; error?: string } }).compareMattes(c, i),
      [channel, inverted] as const,
    );
    await page.close();
    expect(answer.error).toBeUndefined();
    expect(answer.worst).toBeLessThanOrEqual(1);
  });
});
