import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { renderStillFrame } from './renderStillFrame.ts';
import { probe, testTools, twoClipProject } from './testMedia.ts';

const tools = testTools();
let folder = '';
beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'korvel-still-'));
});
afterAll(() => {
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe('renderStillFrame', () => {
  it.each([
    { name: 'PNG of the program', file: 'frame_000030.png', codec: 'png', fields: {} },
    { name: 'JPEG of the program', file: 'frame_000030.jpg', codec: 'mjpeg', fields: {} },
    { name: 'PNG of one clip', file: 'clip.png', codec: 'png', fields: { mode: 'source' as const, clipId: 'pip' } },
  ])('writes a $name at the canvas size', { timeout: 60_000 }, async ({ file, codec, fields }) => {
    const outputPath = join(folder, 'out', file);
    const result = await renderStillFrame({ project: twoClipProject(folder), frame: 30, outputPath, ...fields }, tools, join(folder, 'work', file));
    expect(result).toMatchObject({ outputPath, width: 320, height: 180 });
    expect(result.bytes).toBeGreaterThan(1000);
    expect(probe(outputPath).video).toMatchObject({ codec, width: 320, height: 180 });
  });

  it('keeps a file of the same name, taking the next free one, unless asked to replace it', { timeout: 60_000 }, async () => {
    const outputPath = join(folder, 'taken', 'frame_000030.png');
    mkdirSync(join(folder, 'taken'), { recursive: true });
    writeFileSync(outputPath, 'an earlier picture');
    const kept = await renderStillFrame({ project: twoClipProject(folder), frame: 30, outputPath }, tools, join(folder, 'work', 'taken'));
    expect(kept.outputPath).toBe(join(folder, 'taken', 'frame_000030 2.png'));
    expect(readFileSync(outputPath, 'utf8')).toBe('an earlier picture');
    const replaced = await renderStillFrame({ project: twoClipProject(folder), frame: 30, outputPath, replace: true }, tools, join(folder, 'work', 'taken'));
    expect(replaced.outputPath).toBe(outputPath);
    expect(probe(outputPath).video).toMatchObject({ codec: 'png', width: 320 });
  });

  it('refuses a clip that is not in the project and a frame that is not a number, writing nothing', async () => {
    const outputPath = join(folder, 'out', 'none.png');
    await expect(renderStillFrame({ project: twoClipProject(folder), frame: 0, clipId: 'gone', outputPath }, tools, join(folder, 'work', 'none'))).rejects.toThrow(
      '找不到要截圖的片段',
    );
    await expect(renderStillFrame({ project: twoClipProject(folder), frame: Number.NaN, outputPath }, tools, join(folder, 'work', 'none'))).rejects.toThrow(
      '截圖的影格不正確',
    );
    expect(existsSync(outputPath)).toBe(false);
  });
});
