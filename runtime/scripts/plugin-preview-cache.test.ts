// The plug-in preview cache and LUT endpoints of the service: chunks are rendered in the order the
// newest request gives, a chunk whose media is not an absolute regular file fails without being
// read, and a LUT import never replaces another cube of the same name.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { pluginPreviewEndpoints, previewItems } from './plugin-preview-cache.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

let root = '';
beforeEach(() => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-plugin-cache-'));
});
afterEach(() => fs.rmSync(root, { recursive: true, force: true }));

type Endpoint = ReturnType<typeof pluginPreviewEndpoints>[number];
const endpoint = (endpoints: readonly Endpoint[], route: string) => endpoints.find((candidate) => candidate.path === route)!;

const item = (clipId: string, assetPath: string, rangeStart: number) => ({
  clipId,
  assetPath,
  width: 64,
  height: 36,
  fps: 30,
  rangeStart,
  rangeEnd: rangeStart + 1,
  effects: [{ pluginId: 'test.invert', params: {} }],
});

async function until(done: () => boolean): Promise<void> {
  for (let i = 0; i < 200 && !done(); i += 1) await new Promise((resolve) => setTimeout(resolve, 10));
}

describe('plug-in preview cache', () => {
  it('renders chunks in the order asked, reports them, and refuses media that is not a regular file', async () => {
    const media = path.join(root, 'clip.mp4');
    fs.writeFileSync(media, 'x');
    const rendered: number[] = [];
    const engine = {
      findRenderTools: () => ({}),
      renderPluginChunk: async (chunk: { rangeStart: number }, output: string, _tools: unknown, _signal: unknown, progress: (f: number) => void) => {
        progress(0.5);
        rendered.push(chunk.rangeStart);
        fs.writeFileSync(output, 'movie');
      },
    };
    const endpoints = pluginPreviewEndpoints({ HttpError, loadEngine: async () => engine, env: {}, cacheRoot: path.join(root, 'cache') });
    const sync = endpoint(endpoints, SERVICE_ROUTES.pluginPreviewSync);
    const answer = sync.handle({
      body: { items: [item('c#chunk1', media, 10), item('c#chunk0', media, 0), item('d#chunk0', 'relative.mp4', 0), item('e#chunk0', root, 0)] },
    }) as { items: Record<string, { key: string; status: string; error?: string }> };
    expect(answer.items['d#chunk0']).toMatchObject({ status: 'error', error: '找不到素材檔案：relative.mp4' });
    expect(answer.items['e#chunk0'].status).toBe('error');
    const keys = [answer.items['c#chunk1'].key, answer.items['c#chunk0'].key];
    const status = endpoint(endpoints, SERVICE_ROUTES.pluginPreviewStatus);
    const read = () => (status.handle({ url: new URL(`http://x/?keys=${keys.join(',')}`) }) as { entries: Record<string, { status: string; path?: string }> }).entries;
    await until(() => Object.values(read()).every((entry) => entry.status === 'ready'));
    expect(rendered).toEqual([10, 0]);
    expect(fs.readFileSync(read()[keys[0]].path!, 'utf8')).toBe('movie');
    expect(
      previewItems([
        { ...item('x', media, 0), width: 8 },
        { ...item('y', media, 0), effects: [{ pluginId: '../evil' }] },
      ]),
    ).toEqual([expect.objectContaining({ clipId: 'y', chunk: expect.objectContaining({ effects: [] }) })]);
  });

  it('imports LUTs under free names and lists them', () => {
    const env = { KORVEL_EFFECTS_USER: path.join(root, 'effects') };
    const endpoints = pluginPreviewEndpoints({ HttpError, loadEngine: async () => ({}), env, cacheRoot: path.join(root, 'cache') });
    const importLut = endpoint(endpoints, SERVICE_ROUTES.effectLutsImport);
    const list = endpoint(endpoints, SERVICE_ROUTES.effectLuts);
    const first = path.join(root, 'a', 'Warm.cube');
    const second = path.join(root, 'b', 'Warm.cube');
    fs.mkdirSync(path.dirname(first));
    fs.mkdirSync(path.dirname(second));
    fs.writeFileSync(first, 'LUT_3D_SIZE 2 # first');
    fs.writeFileSync(second, 'LUT_3D_SIZE 2 # second');
    expect(importLut.handle({ body: { cubePath: first } })).toEqual({ name: 'Warm.cube' });
    expect(importLut.handle({ body: { cubePath: second } })).toEqual({ name: 'Warm 2.cube' });
    expect(fs.readFileSync(path.join(root, 'effects', '_luts', 'Warm.cube'), 'utf8')).toContain('first');
    expect(list.handle({})).toEqual({ luts: ['Warm 2.cube', 'Warm.cube'] });
    for (const cubePath of ['Warm.cube', path.join(root, 'a'), path.join(root, 'a', 'missing.cube'), path.join(root, 'notes.txt')]) {
      expect(() => importLut.handle({ body: { cubePath } })).toThrow(/LUT 匯入失敗/);
    }
  });
});
