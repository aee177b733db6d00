import { describe, expect, it } from 'vitest';
import { createNewProject, normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { adoptFirstVideoFormat } from './firstVideoFormat.ts';
import { makeSolidColorAsset, normalizeSolidColor, presetSolidSeed } from './solidColorAsset.ts';

const NOW = new Date('2026-03-01T00:00:00Z');
const empty = createNewProject(NOW);

function withVideo(previous: ProjectDocument, video: Record<string, unknown>, extra: Record<string, unknown> = {}): ProjectDocument {
  return normalizeProjectDocument(
    {
      ...previous,
      assets: [...previous.assets, { id: 'vid', type: 'video', durationFrames: 100, ...video }],
      clips: [...previous.clips, { id: 'c', assetId: 'vid', trackId: 'v1', sourceOutFrame: 100 }],
      ...extra,
    },
    NOW,
  );
}

describe('adoptFirstVideoFormat', () => {
  it('takes the canvas and an automatic colour standard from the first video', () => {
    const next = adoptFirstVideoFormat(empty, withVideo(empty, { width: 1080, height: 1920 }));
    expect(next.styleGuide).toMatchObject({ aspectRatio: '9:16', canvasSize: { width: 1080, height: 1920 } });
    expect(next.colorStandard).toEqual({ transfer: 'rec709', source: 'auto', width: 1080, height: 1920 });
  });

  it('normalises an odd video size and maps an HLG transfer', () => {
    const next = adoptFirstVideoFormat(empty, withVideo(empty, { width: 1919, height: 1079, colorTransfer: 'arib-std-b67' }));
    expect(next.styleGuide.canvasSize).toEqual({ width: 1920, height: 1080 });
    expect(next.colorStandard).toMatchObject({ transfer: 'hlg', source: 'auto' });
  });

  it('keeps a canvas the user chose but still takes the video transfer', () => {
    const chosen = { ...empty, styleGuide: { ...empty.styleGuide, aspectRatio: '1:1' } };
    const next = adoptFirstVideoFormat(chosen, withVideo(chosen, { width: 3840, height: 2160, colorTransfer: 'smpte2084' }));
    expect(next.styleGuide).toMatchObject({ aspectRatio: '1:1', canvasSize: { width: 1080, height: 1080 } });
    expect(next.colorStandard).toMatchObject({ transfer: 'pq', width: 1080, height: 1080, source: 'auto' });
  });

  it('keeps a manual colour standard and uses its size for an untouched canvas', () => {
    const manual = { ...empty, colorStandard: { transfer: 'pq', width: 3840, height: 2160, source: 'manual', viewer: 'tv' } };
    const next = adoptFirstVideoFormat(manual, withVideo(manual, { width: 1280, height: 720, colorTransfer: 'bt709' }));
    expect(next.styleGuide.canvasSize).toEqual({ width: 3840, height: 2160 });
    expect(next.colorStandard).toEqual({ transfer: 'pq', width: 3840, height: 2160, source: 'manual', viewer: 'tv' });
  });

  it('keeps a manual HLG transfer whatever the video says', () => {
    const manual = { ...empty, colorStandard: { transfer: 'hlg', width: 1920, height: 1080, source: 'manual' } };
    const next = adoptFirstVideoFormat(manual, withVideo(manual, { width: 1280, height: 720, colorTransfer: 'smpte2084' }));
    expect(next.colorStandard).toEqual({ transfer: 'hlg', width: 1920, height: 1080, source: 'manual' });
  });

  it.each([
    [
      'an audio clip first',
      () => {
        const next = normalizeProjectDocument({ ...empty, assets: [{ id: 's', type: 'audio' }], clips: [{ id: 'a', assetId: 's', trackId: 'a1' }] }, NOW);
        return [empty, next] as const;
      },
    ],
    ['a video without size', () => [empty, withVideo(empty, {})] as const],
    [
      'a timeline that already had video',
      () => {
        const before = withVideo(empty, { width: 640, height: 480 });
        return [before, withVideo(before, { id: 'vid2', width: 1080, height: 1920 })] as const;
      },
    ],
    [
      'another sequence',
      () => [empty, withVideo(empty, { width: 1080, height: 1920 }, { activeSequenceId: 'seq_other', sequences: [{ id: 'seq_other', name: 'x' }] })] as const,
    ],
  ])('changes nothing for %s', (_name, make) => {
    const [previous, next] = make();
    expect(adoptFirstVideoFormat(previous, next)).toBe(next);
  });

  it('adopts the first video added after an audio clip', () => {
    const audioOnly = normalizeProjectDocument({ ...empty, assets: [{ id: 's', type: 'audio' }], clips: [{ id: 'a', assetId: 's', trackId: 'a1' }] }, NOW);
    const next = adoptFirstVideoFormat(audioOnly, withVideo(audioOnly, { width: 1080, height: 1080 }));
    expect(next.styleGuide.aspectRatio).toBe('1:1');
  });
});

describe('solid-colour assets', () => {
  it.each([
    ['#ABCDEF', '#abcdef'],
    [' #a1b2c3 ', '#a1b2c3'],
    ['red', '#06185e'],
    ['#abc', '#06185e'],
    [42, '#06185e'],
  ])('normalises %j to %s', (value, color) => {
    expect(normalizeSolidColor(value)).toBe(color);
  });

  it('makes a generated image at the canvas size', () => {
    const document = { fps: 29.97, styleGuide: { aspectRatio: '9:16' } };
    expect(makeSolidColorAsset(document, { name: ' ', color: '#ABCDEF' }, { now: NOW, seed: presetSolidSeed('#ABCDEF') })).toEqual({
      id: 'asset_solid_preset_abcdef',
      type: 'generated',
      generatedKind: 'image',
      name: 'Solid #ABCDEF',
      path: 'generated://solid/abcdef',
      sourcePath: 'generated://solid/abcdef',
      durationFrames: 150,
      durationSeconds: 5,
      fps: 29.97,
      width: 1080,
      height: 1920,
      provider: 'user',
      prompt: '#abcdef',
      solidColor: '#abcdef',
      createdAt: NOW.toISOString(),
      importedAt: NOW.toISOString(),
    });
    expect(makeSolidColorAsset({ fps: 30 }, { name: ' 背景 ', color: 'red' }, { now: NOW }).id).toMatch(/^asset_solid_\d+_[0-9a-z]{6}$/);
  });
});
