import { describe, expect, it } from 'vitest';
import { generateDocument } from './documentFixtures.ts';
import { MAX_DURATION_FRAMES } from './assets.ts';
import { createNewProject, normalizeProjectDocument, upsertRenderJob } from './document.ts';

const NOW = new Date('2026-03-01T00:00:00Z');
const normalize = (value: unknown) => normalizeProjectDocument(value, NOW);

describe('normalizeProjectDocument', () => {
  it.each([
    ['an empty object', {}],
    ['null', null],
    ['a string', 'x'],
    ['a list', [1, 2]],
    ['tracks that are not a list', { tracks: {} }],
  ])('turns %s into a factory document', (_name, input) => {
    const document = normalize(input);
    expect(document.fps).toBe(30);
    expect(document.name).toBe('未命名專案');
    expect(document.id).toBe(`project_${NOW.getTime()}`);
    expect(document.tracks.map((track) => [track.id, track.name, track.targeted])).toEqual([
      ['v1', 'V1 Main Video', true],
      ['a1', 'A1 Source Audio', true],
    ]);
    expect(document.clips).toEqual([]);
    expect(document.assets).toEqual([]);
    expect(document.markers).toEqual([]);
    expect('sequences' in document).toBe(false);
    expect('activeSequenceId' in document).toBe(false);
    expect(document.softwareSettings.autosave).toEqual({ enabled: true, intervalSeconds: 30 });
  });

  it.each([
    [{ fps: '25' }, 30],
    [{ fps: 29.97 }, 29.97],
    [{ fps: 0 }, 30],
    [{ fps: Number.NaN }, 30],
    [{ fps: -24 }, 30],
  ])('reads fps %j as %d', (input, fps) => {
    expect(normalize(input).fps).toBe(fps);
  });

  it.each([
    [
      'only v2 without targeted',
      [{ id: 'v2' }],
      [
        ['v2', false],
        ['v1', true],
        ['a1', true],
      ],
    ],
    [
      'v2 targeted',
      [{ id: 'v2', targeted: true }],
      [
        ['v2', true],
        ['v1', true],
        ['a1', true],
      ],
    ],
    [
      'out of order with an unknown id',
      [{ id: 'x9' }, { id: 'a2' }, { id: 'v6' }],
      [
        ['v6', false],
        ['v1', true],
        ['a1', true],
        ['a2', false],
        ['x9', false],
      ],
    ],
  ])('orders tracks: %s', (_name, tracks, expected) => {
    expect(normalize({ tracks }).tracks.map((track) => [track.id, track.targeted])).toEqual(expected);
  });

  it('overlays a stored factory track and turns solo into a boolean', () => {
    const [v1] = normalize({ tracks: [{ id: 'v1', name: '主畫面', locked: true, solo: 'yes', height: 80 }] }).tracks;
    expect(v1).toEqual({ id: 'v1', type: 'video', name: '主畫面', locked: true, muted: false, solo: false, targeted: true, height: 80 });
  });

  it.each([
    ['an image with 12 stored frames', { type: 'image', durationFrames: 12 }, 24, { durationFrames: 120, durationSeconds: 5, fps: 24 }],
    ['frames 0 and 2.5 seconds', { durationFrames: 0, durationSeconds: 2.5 }, 24, { durationFrames: 60, fps: 24 }],
    ['its own fps', { fps: 25, durationFrames: 10.4 }, 30, { durationFrames: 10, fps: 25 }],
    ['nothing usable', { durationFrames: 'x' }, 30, { durationFrames: 1, fps: 30 }],
  ])('reads an asset with %s', (_name, asset, fps, expected) => {
    expect(normalize({ fps, assets: [asset] }).assets[0]).toMatchObject(expected);
  });

  it('gives assets their defaults by position', () => {
    expect(normalize({ assets: [{}, { id: 'a' }] }).assets.map((asset) => [asset.id, asset.type, asset.name, asset.path])).toEqual([
      ['asset_1', 'video', 'Untitled asset', ''],
      ['a', 'video', 'Untitled asset', ''],
    ]);
  });

  it.each([
    ['interval 2', { autosave: { intervalSeconds: 2 } }, ['autosave', 'intervalSeconds'], 5],
    ['interval 900', { autosave: { intervalSeconds: 900 } }, ['autosave', 'intervalSeconds'], 600],
    ['cache 0.04', { cache: { maxSizeGb: 0.04 } }, ['cache', 'maxSizeGb'], 0.1],
    ['cache 12.345', { cache: { maxSizeGb: 12.345 } }, ['cache', 'maxSizeGb'], 12.3],
    ['zoom "fit"', { playback: { previewZoomPercent: 'fit' } }, ['playback', 'previewZoomPercent'], null],
    ['zoom 5.4', { playback: { previewZoomPercent: 5.4 } }, ['playback', 'previewZoomPercent'], 10],
    ['volume 3', { playback: { volume: 3 } }, ['playback', 'volume'], 1],
    ['interval 601', { autosave: { intervalSeconds: 601 } }, ['autosave', 'intervalSeconds'], 600],
    ['cache 2.345', { cache: { maxSizeGb: 2.345 } }, ['cache', 'maxSizeGb'], 2.3],
    ['cache 5000', { cache: { maxSizeGb: 5000 } }, ['cache', 'maxSizeGb'], 1000],
    ['interval stored as text "2"', { autosave: { intervalSeconds: '2' } }, ['autosave', 'intervalSeconds'], 5],
    ['cache stored as text "0.04"', { cache: { maxSizeGb: '0.04' } }, ['cache', 'maxSizeGb'], 0.1],
    ['zoom stored as text "150"', { playback: { previewZoomPercent: '150' } }, ['playback', 'previewZoomPercent'], 150],
    ['volume stored as text "0.5"', { playback: { volume: '0.5' } }, ['playback', 'volume'], 0.5],
    ['interval that is no number', { autosave: { intervalSeconds: 'soon' } }, ['autosave', 'intervalSeconds'], 30],
    ['zoom stored as a flag', { playback: { previewZoomPercent: true } }, ['playback', 'previewZoomPercent'], null],
    ['cache stored as a flag', { cache: { maxSizeGb: true } }, ['cache', 'maxSizeGb'], 5],
    ['interval stored as a flag', { autosave: { intervalSeconds: false } }, ['autosave', 'intervalSeconds'], 30],
    ['quality "ultra"', { playback: { previewQuality: 'ultra' } }, ['playback', 'previewQuality'], 'good'],
    ['sample rate 44100', { voiceover: { sampleRate: 44100 } }, ['voiceover', 'sampleRate'], 48000],
    ['unknown provider', { transcription: { providerId: 'cloud' } }, ['transcription', 'providerId'], 'local_whisper'],
    ['blank model of SenseVoice', { transcription: { providerId: 'sensevoice_small', model: ' ' } }, ['transcription', 'model'], 'int8'],
  ])('settings: %s', (_name, softwareSettings, [group, key], expected) => {
    const settings = normalize({ softwareSettings }).softwareSettings as Record<string, Record<string, unknown>>;
    expect(settings[group][key]).toEqual(expected);
  });

  it('fills blank guidance presets by position and falls back to the first selection', () => {
    const { aiGuidance } = normalize({
      softwareSettings: { aiGuidance: { presets: [{ content: 5 }, { id: 'mine', name: 'Mine', content: 'x' }], selectedPresetId: 'gone' } },
    }).softwareSettings;
    expect(aiGuidance.presets).toEqual([
      { id: 'preset_1', name: 'Preset 1', content: '' },
      { id: 'mine', name: 'Mine', content: 'x' },
    ]);
    expect(aiGuidance.selectedPresetId).toBe('preset_1');
    expect(createNewProject(NOW).softwareSettings.aiGuidance.selectedPresetId).toBe('narration_rough_cut');
  });

  it.each([
    [{ providerId: 'codex' }, 'hermes'],
    [{ providerId: 'codex', userChosen: true }, 'codex'],
    [{ providerId: 'openai', model: 'gpt' }, 'openai'],
  ])('AI connection %j reads provider %s', (aiConnection, provider) => {
    expect(normalize({ aiConnection }).aiConnection.providerId).toBe(provider);
  });

  it('merges the style guide one level deep', () => {
    const { styleGuide } = normalize({ styleGuide: { aspectRatio: '9:16', solidBackground: { enabled: true } } });
    expect(styleGuide).toMatchObject({ platform: 'YouTube', aspectRatio: '9:16', solidBackground: { enabled: true } });
    expect(styleGuide.solidBackground).toEqual({ enabled: true });
  });

  it('keeps unknown keys at every level it reads', () => {
    const document = normalize({
      futureKey: { a: 1 },
      tracks: [{ id: 'v1', futureTrackKey: 2 }],
      assets: [{ id: 'a', futureAssetKey: 3 }],
      clips: [{ id: 'c', assetId: 'a', futureClipKey: 4, transform: { scale: 2, futureTransformKey: 5 } }],
      softwareSettings: { futureGroup: 6, playback: { futurePlayback: 7 } },
    }) as unknown as Record<string, unknown>;
    expect(document.futureKey).toEqual({ a: 1 });
    expect(document).toMatchObject({
      tracks: [{ futureTrackKey: 2 }, {}],
      assets: [{ futureAssetKey: 3 }],
      clips: [{ futureClipKey: 4, transform: { futureTransformKey: 5 } }],
      softwareSettings: { futureGroup: 6, playback: { futurePlayback: 7 } },
    });
  });

  it('marks a video clip whose linked partner on an audio track uses the same asset', () => {
    const document = normalize({
      assets: [{ id: 'a', durationFrames: 100 }],
      clips: [
        { id: 'v', assetId: 'a', trackId: 'v1', linkGroupId: 'g' },
        { id: 's', assetId: 'a', trackId: 'a1', linkGroupId: 'g' },
        { id: 'w', assetId: 'a', trackId: 'v1', linkGroupId: 'other', timelineStartFrame: 200 },
      ],
    });
    expect(document.clips.map((clip) => clip.audioDetached)).toEqual([true, undefined, undefined]);
  });

  it('turns a legacy person-matte track matte into a person cut-out effect', () => {
    const document = normalize({
      assets: [
        { id: 'asset_main', durationFrames: 300 },
        { id: 'asset_pmatte_1', path: '/m/matte.mov', durationFrames: 90 },
        { id: 'asset_pmatte_2', durationFrames: 90 },
      ],
      clips: [
        { id: 'main', assetId: 'asset_main', trackId: 'v1', sourceInFrame: 40, sourceOutFrame: 100, trackMatte: { sourceClipId: 'matte', inverted: true } },
        { id: 'matte', assetId: 'asset_pmatte_1', trackId: 'v1', sourceInFrame: 10, sourceOutFrame: 70, timelineStartFrame: 500 },
        { id: 'other', assetId: 'asset_main', trackId: 'v1', timelineStartFrame: 900, video: { effects: [{ type: 'personCutout', background: 'transparent' }] } },
      ],
    });
    expect(document.clips.map((clip) => clip.id)).toEqual(['main', 'other']);
    expect(document.assets.map((asset) => asset.id)).toEqual(['asset_main', 'asset_pmatte_2']);
    const [main] = document.clips;
    expect(main.trackMatte).toBeUndefined();
    expect(main.video?.effects).toEqual([
      {
        type: 'personCutout',
        id: 'person-cutout',
        enabled: true,
        background: 'transparent',
        inverted: true,
        matte: { path: '/m/matte.mov', sourceInFrame: 30, sourceOutFrame: 120 },
      },
    ]);
  });

  it('puts the person cut-out where the clip already had one, keeping the other effects in order', () => {
    const curves = { type: 'curves', id: 'c1', enabled: true, channels: {} };
    const document = normalize({
      assets: [
        { id: 'asset_main', durationFrames: 300 },
        { id: 'asset_pmatte_1', path: '/m/matte.mov', durationFrames: 90 },
      ],
      clips: [
        {
          id: 'main',
          assetId: 'asset_main',
          trackMatte: { sourceClipId: 'matte' },
          video: { effects: [{ type: 'personCutout', id: 'old', background: 'transparent' }, curves] },
        },
        { id: 'matte', assetId: 'asset_pmatte_1', timelineStartFrame: 500 },
      ],
    });
    const effects = document.clips[0].video?.effects ?? [];
    expect(effects.map((effect) => [effect.type, effect.id])).toEqual([
      ['personCutout', 'person-cutout'],
      ['curves', 'c1'],
    ]);
  });

  it('normalises the clips of inactive sequences against their own tracks', () => {
    const document = normalize({
      assets: [{ id: 'a', durationFrames: 50 }],
      sequences: [
        { id: 'one', name: '序列 1' },
        { id: 'two', name: '序列 2', tracks: [{ id: 'v3', type: 'video' }], clips: [{ id: 'c', assetId: 'a', trackId: 'v3', sourceOutFrame: 99 }] },
      ],
      activeSequenceId: 'one',
    });
    expect(document.sequences?.[1].clips?.[0]).toMatchObject({ trackId: 'v3', sourceOutFrame: 50 });
  });
});

describe('bad input', () => {
  const junk: readonly unknown[] = [null, 'x', 7, Number.NaN, Number.POSITIVE_INFINITY, [], [null, 'x', [1]], {}, { a: { b: null } }, true];
  const rootKeys = [
    'id',
    'name',
    'fps',
    'styleGuide',
    'colorStandard',
    'tracks',
    'assets',
    'clips',
    'markers',
    'sequences',
    'activeSequenceId',
    'aiConnection',
    'softwareSettings',
    'renderJobs',
  ];

  it.each(rootKeys)('never throws on junk under %s and keeps the good fields beside it', (key) => {
    for (const value of junk) {
      const document = normalize({
        name: '好的專案',
        fps: 24,
        assets: [{ id: 'a', durationFrames: 48 }],
        clips: [{ id: 'c', assetId: 'a', label: '保留', speed: Number.NaN, sourceInFrame: Number.NaN, transition: { type: 'bad type', durationFrames: 3 } }],
        [key]: value,
        clipsKeep: true,
      });
      if (key !== 'name') expect(document.name).toBe('好的專案');
      if (key !== 'fps') expect(document.fps).toBe(24);
      if (key !== 'clips' && key !== 'assets') expect(document.clips[0]).toMatchObject({ id: 'c', label: '保留', sourceInFrame: 0 });
      expect((document as Record<string, unknown>).clipsKeep).toBe(true);
    }
  });

  it('never throws on junk inside clips and their sub-records', () => {
    const clipKeys = [
      'transform',
      'motion',
      'video',
      'audio',
      'trackMatte',
      'transition',
      'clipAnimation',
      'textPackBinding',
      'textTracking',
      'textStyle',
      'speed',
      'label',
    ];
    for (const key of clipKeys) {
      for (const value of junk) {
        expect(() =>
          normalize({
            clips: [
              { id: 'c', [key]: value },
              { id: 'd', [key]: [value, { nested: value }] },
            ],
          }),
        ).not.toThrow();
      }
    }
  });
});

describe('normalising twice', () => {
  const tableInputs: readonly unknown[] = [
    {},
    null,
    'x',
    { fps: '25', tracks: {}, clips: [{ speed: Number.NaN, sourceInFrame: Number.NaN, transition: { type: 'a b', durationFrames: 3 } }] },
    { clips: [{ textStyle: { fontSize: 4, shadows: [{ offsetX: 4, x: 9 }] } }], assets: [{ type: 'image' }] },
  ];
  const generated = Array.from({ length: 40 }, (_, seed) => generateDocument(seed + 1, 1 + (seed % 7) * 6));

  it.each([...tableInputs, ...generated].map((input, index) => [index, input]))('is stable and keeps identity (case %i)', (_index, input) => {
    const once = normalize(input);
    const twice = normalize(once);
    expect(twice).toEqual(once);
    expect(twice).toBe(once);
    const reread = JSON.parse(JSON.stringify(once)) as unknown;
    expect(normalize(reread)).toBe(reread);
  });

  it('keeps the unknown keys of generated documents', () => {
    for (const input of generated) {
      const once = normalize(input) as unknown as Record<string, unknown>;
      if ('unknownRootKey' in input) expect(once.unknownRootKey).toBe(input.unknownRootKey);
      const storedClips = input.clips as Record<string, unknown>[];
      storedClips.forEach((clip, index) => {
        if ('customNote' in clip) expect((once.clips as Record<string, unknown>[])[index].customNote).toBe(clip.customNote);
      });
    }
  });

  it('shares unchanged clips with the previous document after an edit', () => {
    const before = normalize(generateDocument(7, 30));
    const edited = { ...before, clips: before.clips.map((clip, index) => (index === 3 ? { ...clip, label: 'changed' } : clip)) };
    const after = normalize(edited);
    expect(after.clips[3].label).toBe('changed');
    after.clips.forEach((clip, index) => {
      if (index !== 3) expect(clip).toBe(before.clips[index]);
    });
    expect(after.tracks).toBe(before.tracks);
    expect(after.softwareSettings).toBe(before.softwareSettings);
  });

  it('checks remembered clips again when the tracks or assets they were checked against change', () => {
    const before = normalize({
      tracks: [{ id: 'v2', type: 'video' }],
      assets: [{ id: 'a', durationFrames: 100 }],
      clips: [{ id: 'c', assetId: 'a', trackId: 'v2', sourceOutFrame: 100 }],
    });
    expect(before.clips[0].trackId).toBe('v2');
    const withoutV2 = normalize({ ...before, tracks: before.tracks.filter((track) => track.id !== 'v2') });
    expect(withoutV2.clips[0].trackId).toBe('v1');
    const shorterAsset = normalize({ ...before, assets: [{ ...before.assets[0], durationFrames: 40 }] });
    expect(shorterAsset.clips[0].sourceOutFrame).toBe(40);
  });
});

/** A list whose first place is a hole, as `[, a, b]` writes it. */
function withHole(...entries: unknown[]): unknown[] {
  const list: unknown[] = [];
  list.length = 1 + entries.length;
  entries.forEach((entry, index) => {
    list[index + 1] = entry;
  });
  return list;
}

describe('saving and reopening', () => {
  // A saved file holds exactly what JSON can write; the document must already be that, so that a
  // save and reload hands back the same document.
  const saved = (document: unknown): unknown => JSON.parse(JSON.stringify(document));

  it.each([
    [
      'a blank asset id beside an asset whose own id is blank',
      {
        assets: [
          { id: 'a', durationFrames: 10 },
          { id: '', type: 'image' },
        ],
        clips: [{ id: 'c', assetId: '', sourceOutFrame: 50 }],
      },
    ],
    [
      'a blank asset id of spaces',
      {
        assets: [
          { id: 'a', durationFrames: 10 },
          { id: '  ', type: 'image' },
        ],
        clips: [{ id: 'c', assetId: '  ', sourceOutFrame: 50 }],
      },
    ],
    ['seconds that overflow to infinite frames', { assets: [{ id: 'a', durationSeconds: 1e308 }], clips: [{ id: 'c', assetId: 'a', sourceOutFrame: 1e308 }] }],
    ['a rate that overflows an image duration', { fps: 1e308, assets: [{ id: 'i', type: 'image' }] }],
    ['holes in the clip and asset lists', { assets: withHole({ id: 'a', durationFrames: 20 }), clips: withHole({ id: 'c', assetId: 'a' }) }],
    [
      'holes in an inactive sequence',
      {
        sequences: [{ id: 's1' }, { id: 's2', clips: withHole({ id: 'c' }), tracks: withHole({ id: 'v2', type: 'video' }), markers: withHole({ id: 'm' }) }],
        activeSequenceId: 's1',
      },
    ],
    [
      'holes in keyframes, curve points and native parameters',
      {
        clips: [
          {
            id: 'c',
            motion: withHole({ frameOffset: 2 }),
            video: {
              effects: withHole(
                { type: 'curves', enabled: true, channels: { rgb: withHole({ x: 0.5, y: 0.6 }) } },
                { type: 'effect', id: 'e', params: { at: withHole(1) }, regionTrack: { key: 'k', points: [withHole(0, 0), [1, 0, 0]] } },
              ),
            },
          },
        ],
      },
    ],
    [
      'holes in kept lists and guidance presets',
      { markers: withHole({ id: 'm' }), renderJobs: withHole({ id: 'r' }), softwareSettings: { aiGuidance: { presets: withHole({ name: '自訂' }) } } },
    ],
  ])('gives back the same document for %s', (_name, input) => {
    const once = normalize(input);
    const file = saved(once);
    expect(file).toStrictEqual(once);
    expect(normalize(file)).toStrictEqual(file);
  });

  it('checks a clip with a blank asset id against the asset it is written with', () => {
    const document = normalize({
      assets: [
        { id: 'a', durationFrames: 10 },
        { id: '', type: 'image' },
      ],
      clips: [{ id: 'c', assetId: '', sourceOutFrame: 50 }],
    });
    expect(document.clips[0]).toMatchObject({ assetId: 'a', sourceInFrame: 0, sourceOutFrame: 10 });
  });

  it('clamps durations that overflow to the largest whole frame count', () => {
    const document = normalize({
      fps: 1e308,
      assets: [
        { id: 'i', type: 'image' },
        { id: 'v', durationSeconds: 1e308 },
        { id: 'w', durationFrames: 1e300 },
      ],
    });
    expect(document.assets.map((asset) => asset.durationFrames)).toEqual([MAX_DURATION_FRAMES, MAX_DURATION_FRAMES, MAX_DURATION_FRAMES]);
  });

  it('reads holes in lists as empty entries', () => {
    const document = normalize({ assets: withHole({ id: 'a' }), clips: withHole({ id: 'c', assetId: 'a' }), markers: withHole({ id: 'm' }) });
    expect(document.assets.map((asset) => asset.id)).toEqual(['asset_1', 'a']);
    expect(document.clips.map((clip) => clip.id)).toEqual(['clip_1', 'c']);
    expect(document.markers).toStrictEqual([null, { id: 'm' }]);
  });
});

describe('upsertRenderJob', () => {
  it('merges a known job, puts a new one in front and orders by createdAt, latest first', () => {
    const document = {
      renderJobs: [
        { id: 'render_job_1', status: 'running', createdAt: '2026-01-02T00:00:00Z' },
        { id: 'render_job_0', status: 'succeeded', createdAt: '2026-01-01T00:00:00Z' },
      ],
    };
    const merged = upsertRenderJob(document, { id: 'render_job_1', status: 'succeeded', progress: 100 });
    expect(merged.renderJobs[0]).toEqual({ id: 'render_job_1', status: 'succeeded', createdAt: '2026-01-02T00:00:00Z', progress: 100 });
    const added = upsertRenderJob(merged, { id: 'render_job_2', createdAt: '2026-01-03T00:00:00Z' });
    expect(added.renderJobs.map((job) => (job as { id: string }).id)).toEqual(['render_job_2', 'render_job_1', 'render_job_0']);
    expect(document.renderJobs).toHaveLength(2);
  });
});
