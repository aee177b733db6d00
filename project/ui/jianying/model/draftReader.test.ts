import { describe, expect, it } from 'vitest';
import {
  DRAFT_EMPTY,
  DRAFT_ENCRYPTED,
  DRAFT_NO_TRACKS,
  DRAFT_NOT_JSON,
  draftColor,
  draftFolderOf,
  readJianyingDraft,
  resolveDraftPath,
  type JianyingPlan,
} from './draftReader.ts';

const S = 1_000_000;
const range = (start: number, duration: number) => ({ start: start * S, duration: duration * S });

/** A draft with one video on one track, overridden by the parts given. */
function draft(parts: Record<string, unknown> = {}): string {
  return JSON.stringify({
    canvas_config: { width: 1080, height: 1920 },
    fps: 25,
    duration: 10 * S,
    tracks: [{ type: 'video', segments: [{ material_id: 'v', target_timerange: range(0, 2), source_timerange: range(1, 2) }] }],
    materials: { videos: [{ id: 'v', path: '/m/a.mp4', material_name: 'a' }] },
    ...parts,
  });
}

function plan(text: string, folder = '/drafts/trip'): JianyingPlan {
  const reading = readJianyingDraft(text, folder);
  if (!reading.ok) throw new Error(reading.message);
  return reading.plan;
}

describe('reading a JianYing draft', () => {
  it.each([
    ['blank', '  \n ', DRAFT_EMPTY],
    ['encrypted (does not start with "{")', 'AbC9x+/==', DRAFT_ENCRYPTED],
    ['broken JSON', '{"tracks": [', DRAFT_NOT_JSON],
    ['no tracks', '{"materials": {}}', DRAFT_NO_TRACKS],
    ['no materials', '{"tracks": []}', DRAFT_NO_TRACKS],
    ['an array', '{"tracks": [], "materials": []}', DRAFT_NO_TRACKS],
  ])('refuses a file that is %s', (_name, text, message) => {
    expect(readJianyingDraft(text, '/d')).toEqual({ ok: false, message });
  });

  it('reads canvas, rate, media and a segment in seconds', () => {
    const read = plan(draft());
    expect(read).toMatchObject({ canvas: { width: 1080, height: 1920 }, fps: 25, durationSeconds: 10, skipped: {}, warnings: [] });
    expect(read.media).toEqual([{ id: 'v', kind: 'video', path: '/m/a.mp4', name: 'a' }]);
    expect(read.segments).toEqual([
      {
        trackIndex: 0,
        trackKind: 'video',
        startSeconds: 0,
        durationSeconds: 2,
        sourceStartSeconds: 1,
        sourceDurationSeconds: 2,
        speed: 1,
        volume: 1,
        opacity: 1,
        scale: 1,
        x: 0,
        y: 0,
        rotation: 0,
        mediaId: 'v',
      },
    ]);
    expect(plan('{"tracks": [], "materials": {}}')).toMatchObject({ canvas: { width: 1920, height: 1080 }, fps: 30, durationSeconds: 0, segments: [] });
  });

  it.each([
    ['no speed, source 4 s over target 2 s', { source_timerange: range(0, 4) }, [], 2],
    ['its own speed wins', { speed: 0.5, source_timerange: range(0, 4) }, [], 0.5],
    ['a speed material it refers to', { extra_material_refs: ['x', 'sp'], source_timerange: range(0, 4) }, [{ id: 'sp', speed: 3 }], 3],
    ['a speed material without speed', { extra_material_refs: ['sp'] }, [{ id: 'sp' }], 1],
    ['no source range', {}, [], 1],
    ['a speed that is not positive', { speed: -2 }, [], 1],
  ])('speed: %s', (_name, segment, speeds, want) => {
    const tracks = [{ type: 'video', segments: [{ material_id: 'v', target_timerange: range(0, 2), ...segment }] }];
    const [read] = plan(draft({ tracks, materials: { videos: [{ id: 'v', path: '/m/a.mp4' }], speeds } })).segments;
    expect(read?.speed).toBe(want);
    // Without a source range the medium covers the target at that speed.
    if (!('source_timerange' in segment)) expect(read?.sourceDurationSeconds).toBe(2 * want);
  });

  it('clamps volume, opacity and scale and reads the position', () => {
    const segment = { material_id: 'v', target_timerange: range(1, 1), volume: -1, clip: { alpha: 1.5, rotation: 30, scale: { x: 0 }, transform: { x: 0.5, y: -0.25 } } };
    const [read] = plan(draft({ tracks: [{ type: 'video', segments: [segment] }] })).segments;
    expect(read).toMatchObject({ startSeconds: 1, volume: 0, opacity: 1, scale: 0.01, x: 0.5, y: -0.25, rotation: 30 });
  });

  it('resolves the draft-folder placeholder to the folder of the draft file', () => {
    const videos = [
      { id: 'v', path: '##_draftpath_placeholder_0E685133-18CE-45ED-8CB8-2904A212EC80_##/media/a.mp4', type: 'photo' },
      { id: 'unused', path: '/m/b.mp4' },
    ];
    const read = plan(draft({ materials: { videos } }), '/home/me/剪映/旅行');
    expect(read.media).toEqual([{ id: 'v', kind: 'image', path: '/home/me/剪映/旅行/media/a.mp4', name: 'a.mp4' }]);
    expect(resolveDraftPath('/a/##_draftpath_placeholder_x_##/b', '/d')).toBe('/a/##_draftpath_placeholder_x_##/b');
    expect(draftFolderOf('/home/me/剪映/旅行/draft_content.json')).toBe('/home/me/剪映/旅行');
  });

  it('counts what it cannot carry over, by label, and warns of speed curves', () => {
    const seg = (id: string) => ({ material_id: id, target_timerange: range(0, 1) });
    const tracks = [
      { type: 'sticker', segments: [seg('s'), seg('s'), seg('s')] },
      { type: 'effect', segments: [seg('e')] },
      { type: 'filter', segments: [] },
      { type: 'adjust', segments: [seg('j')] },
      { type: 'magic', segments: [seg('m')] },
      { type: 'video', segments: [seg('gone'), seg('v'), { material_id: 'v', target_timerange: range(0, 0) }] },
      { type: 'text', segments: [seg('nowhere'), seg('blank')] },
    ];
    const materials = {
      videos: [{ id: 'v', path: '/m/a.mp4' }],
      texts: [{ id: 'blank', content: '  ' }],
      speeds: [{ id: 'c', type: 'curve_speed' }],
      transitions: [{}, {}],
      material_animations: [{}],
      video_effects: [{}],
    };
    const read = plan(draft({ tracks, materials }));
    expect(read.skipped).toEqual({ 貼紙: 3, 特效: 2, 調整圖層: 1, '「magic」軌': 1, 找不到素材的片段: 1, 找不到內容的文字: 1, 轉場: 2, 動畫: 1 });
    expect(read.segments.map((segment) => segment.mediaId)).toEqual(['v']);
    expect(read.warnings).toEqual(['有 1 個片段用了曲線變速，已改成固定速度。']);
  });

  it.each([
    ['plain content with its own colour and size', { content: '你好', text_color: '#FFCC00', font_size: 12 }, { text: '你好', textColor: '#ffcc00', textSize: 12 }],
    [
      'rich content',
      { content: JSON.stringify({ text: '標題\n第二行', styles: [{ size: 8, fill: { content: { solid: { color: [1, 0, 0.5] } } } }] }) },
      { text: '標題\n第二行', textColor: '#ff0080', textSize: 8 },
    ],
    ['content that only looks like JSON', { content: '{好' }, { text: '{好' }],
  ])('text: %s', (_name, material, want) => {
    const tracks = [{ type: 'text', segments: [{ material_id: 't', target_timerange: range(0, 1), clip: { transform: { x: 0.5, y: -0.5 } } }] }];
    const [read] = plan(draft({ tracks, materials: { texts: [{ id: 't', ...material }] } })).segments;
    expect(read).toMatchObject({ trackKind: 'text', x: 0.5, y: -0.5, ...want });
    expect(read?.mediaId).toBeUndefined();
  });

  it.each([
    [[1, 1, 1], '#ffffff'],
    [[0, 0.5, 2], '#0080ff'],
    [[0, 'x', 0, 1], '#00ff00'],
    [[1, 1], undefined],
    ['white', undefined],
  ])('colour %j is %s', (value, want) => {
    expect(draftColor(value)).toBe(want);
  });
});
