import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { Clip } from '../../project/ui/model/clip.ts';
import { FillPictures, fillSourcesAt } from './fillPictures.ts';
import { testTools } from './testMedia.ts';

const folder = mkdtempSync(join(tmpdir(), 'korvel-fill-pictures-'));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

const fill = (assetId: string, extra: Record<string, unknown> = {}) => ({ enabled: true, assetId, matte: { kind: 'text' }, ...extra });

const title = (textStyle: Record<string, unknown>, extra: Record<string, unknown> = {}) =>
  ({
    id: 'clip_t',
    assetId: '',
    trackId: 'v2',
    timelineStartFrame: 100,
    sourceInFrame: 0,
    sourceOutFrame: 300,
    label: '標題',
    text: '森林',
    textStyle: { fontSize: 100, ...textStyle },
    ...extra,
  }) as unknown as Clip;

const project = {
  fps: 30,
  projectRootPath: '/films/trip',
  assets: [
    { id: 'asset_clip', type: 'video', name: 'clip', path: 'media/clip.mp4', durationSeconds: 2 },
    { id: 'asset_pic', type: 'image', name: 'pic', path: '/pictures/pic.png' },
    { id: 'asset_sound', type: 'audio', name: 'sound', path: '/sounds/a.wav' },
  ],
};

describe('fillSourcesAt', () => {
  it.each([
    {
      name: 'a video loops over its length',
      style: { mediaFill: fill('asset_clip') },
      offset: 75,
      want: [{ assetId: 'asset_clip', path: '/films/trip/media/clip.mp4', seconds: 0.5 }],
    },
    {
      name: 'a video held on its last moment',
      style: { mediaFill: fill('asset_clip', { loop: false }) },
      offset: 75,
      want: [{ assetId: 'asset_clip', path: '/films/trip/media/clip.mp4', seconds: 1.9 }],
    },
    {
      name: 'an image has no time',
      style: { mediaFill: fill('asset_pic') },
      offset: 40,
      want: [{ assetId: 'asset_pic', path: '/pictures/pic.png', seconds: undefined }],
    },
    { name: 'a fill switched off', style: { mediaFill: fill('asset_pic', { enabled: false }) }, offset: 0, want: [] },
    { name: 'a sound cannot fill', style: { mediaFill: fill('asset_sound') }, offset: 0, want: [] },
    { name: 'an asset not in the project', style: { mediaFill: fill('asset_gone') }, offset: 0, want: [] },
  ])('$name', ({ style, offset, want }) => {
    expect(fillSourcesAt(project, title(style), offset)).toEqual(want);
  });

  it('finds the fills of graphic layers too, each file once', () => {
    const clip = title({ mediaFill: fill('asset_pic') }, { textGraphicLayers: [{ id: 'back', text: '底', style: { fontSize: 80, mediaFill: fill('asset_clip') } }] });
    expect(fillSourcesAt(project, clip, 15).map((source) => [source.assetId, source.seconds])).toEqual([
      ['asset_pic', undefined],
      ['asset_clip', 0.5],
    ]);
  });
});

describe('FillPictures', () => {
  it('hands the page a PNG of the media, made once per file and time, and nothing for a file it cannot read', { timeout: 30_000 }, async () => {
    const tools = testTools();
    const picture = join(folder, 'green.png');
    const made = spawnSync(tools.ffmpeg, ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=0x20e040:s=64x36:d=1', '-frames:v', '1', picture]);
    expect(made.status, made.stderr?.toString()).toBe(0);
    const assets = [
      { id: 'asset_pic', type: 'image', name: 'pic', path: picture },
      { id: 'asset_broken', type: 'image', name: 'broken', path: join(folder, 'missing.png') },
    ];
    const pictures = new FillPictures({ fps: 30, assets }, tools.ffmpeg, join(folder, 'fills'), new AbortController().signal);
    const first = await pictures.at(title({ mediaFill: fill('asset_pic') }), 0);
    const again = await pictures.at(title({ mediaFill: fill('asset_pic') }), 20);
    expect(first?.asset_pic).toMatch(/^data:image\/png;base64,iVBORw0KGgo/);
    expect(again).toEqual(first);
    // The picture is scaled up to the 720-pixel edge the monitor's frames use.
    const png = Buffer.from(first!.asset_pic!.split(',')[1]!, 'base64');
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([720, 405]);
    expect(await pictures.at(title({ mediaFill: fill('asset_broken') }), 0)).toEqual({});
    expect(await pictures.at(title({}), 0)).toBeUndefined();
  });
});
