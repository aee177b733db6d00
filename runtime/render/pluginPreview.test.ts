// Exec plug-ins rendered ahead with the real programs: a chunk decoded by FFmpeg, inverted by a test
// plug-in through the render tool and encoded with alpha matches FFmpeg's own `negate`; an export of
// a clip carrying the plug-in shows the inverted picture; a failing plug-in fails the export with its
// message.
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { renderPluginChunk } from './pluginPreview.ts';
import { runExport } from './runExport.ts';
import { makeMovie, probe, testTools } from './testMedia.ts';

const buildDir = process.env.KORVEL_BUILD_DIR ?? resolve(import.meta.dirname, '../../build');
const fakePlugin = join(buildDir, 'preview', 'exec_plugin_fake');
const tools = testTools();
let folder = '';
let pluginRoot = '';
let savedDirs: string | undefined;

/** A plug-in folder holding the test plug-in under the name that chooses what it does. */
function plugin(id: string, mode: string): void {
  const dir = join(pluginRoot, id);
  mkdirSync(dir, { recursive: true, mode: 0o755 });
  chmodSync(dir, 0o755);
  copyFileSync(fakePlugin, join(dir, mode));
  chmodSync(join(dir, mode), 0o755);
  writeFileSync(join(dir, 'plugin.json'), JSON.stringify({ schema: 1, id, name: id, version: '1', kind: 'video-effect', exec: mode, groups: [], params: [] }));
}

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'korvel-plugin-chunks-'));
  pluginRoot = join(folder, 'plugins');
  mkdirSync(pluginRoot, { mode: 0o755 });
  chmodSync(pluginRoot, 0o755);
  plugin('test.invert', 'invert');
  plugin('test.refuse', 'status3');
  savedDirs = process.env.KORVEL_PLUGIN_DIRS;
  process.env.KORVEL_PLUGIN_DIRS = pluginRoot;
});
afterAll(() => {
  if (savedDirs === undefined) delete process.env.KORVEL_PLUGIN_DIRS;
  else process.env.KORVEL_PLUGIN_DIRS = savedDirs;
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** The RGB bytes of frame `index` of a file, scaled to 32 × 18. */
function frameRgb(path: string, seconds: number, filter = 'null'): Buffer {
  return execFileSync('ffmpeg', [
    '-v',
    'error',
    '-ss',
    String(seconds),
    '-i',
    path,
    '-vf',
    `${filter},scale=32:18`,
    '-frames:v',
    '1',
    '-pix_fmt',
    'rgb24',
    '-f',
    'rawvideo',
    '-',
  ]);
}

const meanDifference = (a: Buffer, b: Buffer) => a.reduce((sum, value, index) => sum + Math.abs(value - b[index]), 0) / a.length;

describe('exec plug-in chunks', () => {
  it('a chunk through the inverting plug-in matches FFmpeg negate, alpha kept', async () => {
    const source = makeMovie(join(folder, 'source.mp4'), { width: 160, height: 90, seconds: 2, audio: false, pattern: 'smptebars' });
    const output = join(folder, 'chunk.mov');
    const progress: number[] = [];
    await renderPluginChunk(
      { assetPath: source, width: 160, height: 90, fps: 30, rangeStart: 0.5, rangeEnd: 1.5, effects: [{ pluginId: 'test.invert', params: {} }] },
      output,
      tools,
      new AbortController().signal,
      (fraction) => progress.push(fraction),
    );
    const probed = probe(output);
    expect(probed.video?.codec).toBe('prores');
    expect(probed.video?.pixFmt).toMatch(/^yuva444p/);
    expect(Math.round(probed.duration * 30)).toBe(30);
    expect(progress.at(-1)).toBe(1);
    expect(meanDifference(frameRgb(output, 0.2), frameRgb(source, 0.7, 'format=rgb24,negate'))).toBeLessThan(6);
  }, 60_000);

  it('an export runs the clip plug-in, and a refusing plug-in fails it with its message', async () => {
    const source = makeMovie(join(folder, 'clip.mp4'), { width: 160, height: 90, seconds: 2, audio: false, pattern: 'smptebars' });
    const project = (pluginId: string) => ({
      id: 'project_plugins',
      name: '外掛',
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 160, height: 90 } },
      tracks: [{ id: 'v1', type: 'video', name: 'v1', solo: false }],
      assets: [{ id: 'a', type: 'video', name: 'a', path: source, fps: 30, durationFrames: 60, durationSeconds: 2, width: 160, height: 90 }],
      clips: [
        {
          id: 'c1',
          assetId: 'a',
          trackId: 'v1',
          timelineStartFrame: 0,
          sourceInFrame: 0,
          sourceOutFrame: 60,
          label: 'c1',
          source: 'user',
          video: { effects: [{ id: `plugin-${pluginId}-c1`, type: 'plugin', pluginId, enabled: true, params: {} }] },
        },
      ],
    });
    const signal = new AbortController().signal;
    const outputPath = join(folder, 'out', 'inverted.mp4');
    const result = await runExport(
      { project: project('test.invert'), target: 'full_timeline', format: 'mp4', options: {}, outputPath, workDir: join(folder, 'work', 'a'), tools },
      { onProgress: () => undefined, signal },
    );
    // The picture is the negative (within what compositing and H.264 change), far from the original.
    const exported = frameRgb(result.outputPath, 1);
    const fromNegative = meanDifference(exported, frameRgb(source, 1, 'format=rgb24,negate'));
    expect(fromNegative).toBeLessThan(20);
    expect(meanDifference(exported, frameRgb(source, 1))).toBeGreaterThan(fromNegative * 4);
    await expect(
      runExport(
        {
          project: project('test.refuse'),
          target: 'full_timeline',
          format: 'mp4',
          options: {},
          outputPath: join(folder, 'out', 'refused.mp4'),
          workDir: join(folder, 'work', 'b'),
          tools,
        },
        { onProgress: () => undefined, signal },
      ),
    ).rejects.toThrow(/外掛處理失敗：壞參數/);
  }, 120_000);
});
