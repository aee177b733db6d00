import { describe, expect, it } from 'vitest';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { makeClip, makeTracks } from '../ops/fixtures.ts';
import type { Clip, TimelineProject } from '../ops/types.ts';
import { rippleTrim } from './rippleTrim.ts';
import { slideClipsBetween } from './slideBetween.ts';
import {
  adjacentClip,
  buildTrimDrag,
  computeTrim,
  describeTrim,
  modifierTool,
  rippleStartPreview,
  trimFrameDelta,
  trimToolMessage,
  type TrimDragInput,
} from './trimTools.ts';

function project(clips: readonly Clip[], extra: { assets?: readonly Asset[]; locked?: readonly string[] } = {}): TimelineProject {
  const assets = clips.map((clip): Asset => ({ id: clip.assetId, type: 'video', name: clip.id, path: `/m/${clip.id}.mp4`, fps: 30, durationFrames: 1000 }));
  const given = new Map((extra.assets ?? []).map((asset) => [asset.id, asset]));
  return { clips, tracks: makeTracks(['v2', 'v1', 'a1'], extra.locked ?? []), assets: assets.map((asset) => given.get(asset.id) ?? asset) };
}

/** One lane pixel per frame, so pointer x reads as frames. */
function drag(doc: TimelineProject, input: Omit<TrimDragInput, 'laneWidth' | 'durationFrames' | 'originClientX'>) {
  return buildTrimDrag(doc, { laneWidth: 1000, durationFrames: 1000, originClientX: 0, ...input });
}

const span = (clip: Clip | undefined) => (clip ? [clip.timelineStartFrame, clipEndFrame(clip), clip.sourceInFrame, clip.sourceOutFrame] : undefined);

describe('trim tools from pointer moves', () => {
  const a = makeClip('a', 'v1', 0, 100, 130);
  const b = makeClip('b', 'v1', 30, 0, 30);
  const c = makeClip('c', 'v1', 60, 0, 30);
  it.each([
    {
      name: 'ripple at an end edge at speed 2 stops where the media ends',
      clips: [makeClip('s', 'v1', 0, 0, 40, { speed: 2 })],
      assets: [{ id: 'asset_s', type: 'video', name: 's', path: '/s.mp4', fps: 30, durationFrames: 50 }],
      input: { tool: 'ripple', clipId: 's', clipIds: ['s'], edge: 'end' } as const,
      x: 30,
      want: { s: [0, 25, 0, 50] },
    },
    {
      name: 'ripple of a title at its start lengthens it at the out side and keeps its start',
      clips: [makeClip('t', 'v2', 10, 0, 20, { text: '標題' }), makeClip('u', 'v2', 40, 0, 10)],
      input: { tool: 'ripple', clipId: 't', clipIds: ['t'], edge: 'start' } as const,
      x: -5,
      want: { t: [10, 35, 0, 25], u: [45, 55, 0, 10] },
    },
    {
      name: 'ripple on v1 moves the later clips of the other tracks too, not those starting before',
      clips: [a, b, makeClip('early', 'v2', 20, 0, 30), makeClip('late', 'v2', 60, 0, 10), makeClip('snd', 'a1', 65, 0, 10)],
      input: { tool: 'ripple', clipId: 'b', clipIds: ['b'], edge: 'end' } as const,
      x: -10,
      want: { b: [30, 50, 0, 20], early: [20, 50, 0, 30], late: [50, 60, 0, 10], snd: [55, 65, 0, 10] },
    },
    {
      name: 'roll at a cut between clips at speed 1.5 moves the cut by what both clips can land on',
      clips: [makeClip('l', 'v1', 0, 0, 30, { speed: 1.5 }), makeClip('r', 'v1', 20, 30, 60, { speed: 1.5 })],
      input: { tool: 'roll', clipId: 'l', clipIds: ['l'], edge: 'end' } as const,
      x: 5,
      // left out point +round(7.5) = 38 source frames → 25 timeline frames; the right clip starts at 25.
      want: { l: [0, 25, 0, 38], r: [25, 40, 38, 60] },
    },
    {
      name: 'slide with a neighbour before and a five-frame gap after moves right by at most five',
      clips: [makeClip('p', 'v1', 0, 0, 30), makeClip('m', 'v1', 30, 0, 30), makeClip('n', 'v1', 65, 0, 30)],
      input: { tool: 'slide', clipId: 'm', clipIds: ['m'] } as const,
      x: 20,
      want: { p: [0, 35, 0, 35], m: [35, 65, 0, 30], n: [65, 95, 0, 30] },
    },
    {
      name: 'slip shows earlier material when dragged right',
      clips: [a, b, c],
      input: { tool: 'slip', clipId: 'a', clipIds: ['a'] } as const,
      x: 10,
      want: { a: [0, 30, 90, 120] },
    },
  ])('$name', ({ clips, assets, input, x, want }) => {
    const d = drag(project(clips, { assets }), { ...input, snapEnabled: false });
    const result = computeTrim(d, x);
    expect(result.changed).toBe(true);
    for (const [id, range] of Object.entries(want)) expect(span(result.clips.find((clip) => clip.id === id)), id).toEqual(range);
  });

  it.each([
    {
      name: 'ripple shortening a one-frame clip',
      clips: [makeClip('one', 'v1', 0, 0, 1)],
      input: { tool: 'ripple', clipId: 'one', clipIds: ['one'], edge: 'end' } as const,
      x: -9,
      reason: 'ripple trim is at media boundary',
    },
    {
      name: 'slip of a subtitle',
      clips: [makeClip('sub', 'v2', 0, 0, 30)],
      assets: [{ id: 'asset_sub', type: 'subtitle', name: 'sub', path: '/sub.srt', fps: 30, durationFrames: 30 }],
      input: { tool: 'slip', clipId: 'sub', clipIds: ['sub'] } as const,
      x: 10,
      reason: 'text clip cannot slip',
    },
    {
      name: 'slide of two clips on one track',
      clips: [makeClip('p', 'v1', 0, 0, 30), makeClip('m', 'v1', 30, 0, 30), makeClip('n', 'v1', 60, 0, 30)],
      input: { tool: 'slide', clipId: 'm', clipIds: ['m', 'n'] } as const,
      x: 10,
      reason: 'slide supports one selected clip per track',
    },
    {
      name: 'ripple that would move a clip on a locked track',
      clips: [makeClip('b', 'v1', 0, 0, 30), makeClip('snd', 'a1', 0, 0, 30)],
      locked: ['a1'],
      input: { tool: 'ripple', clipId: 'b', clipIds: ['b', 'snd'], edge: 'end' } as const,
      x: 10,
      reason: 'target track is locked',
    },
    {
      name: 'a 3 px move',
      clips: [makeClip('b', 'v1', 0, 0, 30)],
      input: { tool: 'ripple', clipId: 'b', clipIds: ['b'], edge: 'end' } as const,
      x: 3,
      reason: 'frameDelta is 0',
    },
  ])('refuses $name', ({ clips, assets, locked, input, x, reason }) => {
    const doc = project(clips, { assets, locked });
    const result = computeTrim(drag(doc, { ...input, snapEnabled: false }), x);
    expect(result).toMatchObject({ changed: false, reason });
    expect(result.clips).toBe(doc.clips);
  });

  it('counts a drag only after 4 px, then keeps the true small delta', () => {
    const d = drag(project([b]), { tool: 'ripple', clipId: 'b', clipIds: ['b'], edge: 'end' });
    expect(trimFrameDelta(d, 3)).toBe(0);
    expect(trimFrameDelta(d, 10)).toBe(10);
    expect(trimFrameDelta(d, 2)).toBe(2);
  });

  it('snaps a ripple end edge onto the playhead within the threshold', () => {
    // Two lane pixels a frame: the threshold is ceil(8 / 2000 × 1000) = 4 frames.
    const d = buildTrimDrag(project([b]), {
      tool: 'ripple',
      clipId: 'b',
      clipIds: ['b'],
      edge: 'end',
      laneWidth: 2000,
      durationFrames: 1000,
      snapEnabled: true,
      playheadFrame: 70,
    });
    expect(computeTrim(d, 2 * 30).snappedFrame).toBeNull();
    const near = computeTrim(d, 2 * 13); // end 73, three frames past the playhead
    expect(near.snappedFrame).toBe(70);
    expect(clipEndFrame(near.clips.find((clip) => clip.id === 'b') as Clip)).toBe(70);
    expect(computeTrim(d, 2 * 13, { snap: false }).snappedFrame).toBeNull();
  });
});

describe('trim feedback', () => {
  const d = (tool: 'ripple' | 'roll' | 'slip' | 'slide', edge: 'start' | 'end', clips: readonly Clip[]) =>
    drag(project(clips), { tool, clipId: 'b', clipIds: ['b'], edge, snapEnabled: false });
  const row = [makeClip('a', 'v1', 0, 0, 30), makeClip('b', 'v1', 30, 60, 90), makeClip('c', 'v1', 60, 30, 60)];
  it.each([
    { tool: 'ripple', edge: 'start', x: 15, text: '波紋：剪掉開頭 0.5秒，放開後後面的片段（每條軌）往前補' },
    { tool: 'ripple', edge: 'end', x: 30, text: '波紋：結尾加長 1秒，後面的片段（每條軌）往後推' },
    { tool: 'roll', edge: 'end', x: -15, text: '滾動：剪接點 −0.5秒，總長不變' },
    { tool: 'slip', edge: 'end', x: 30, text: '外滑：內容 −1秒（位置、長度不變）' },
    { tool: 'slide', edge: 'end', x: 6, text: '內滑：位置 +0.2秒（前後片段跟著修剪）' },
  ] as const)('$tool at $edge: $text', ({ tool, edge, x, text }) => {
    const trim = d(tool, edge, row);
    expect(describeTrim(trim, computeTrim(trim, x), 30)).toBe(text);
  });

  it('names the keys of a trim tool hint as this keyboard does', () => {
    expect(trimToolMessage('slip')).toBe('外滑工具：拖曳片段，位置與長度不變，只換用素材的另一段內容（選取工具下 Ctrl+Alt＋拖片段也可以）');
    expect(trimToolMessage('slide')).toContain('Alt+Shift＋拖片段');
  });

  it('previews a shortening start ripple with the end in place and a ghost for the removed part', () => {
    const trim = d('ripple', 'start', row);
    const result = computeTrim(trim, 10);
    const preview = rippleStartPreview(trim, result);
    expect(span(preview?.clips.find((clip) => clip.id === 'b'))).toEqual([40, 60, 70, 90]);
    expect(preview?.ghosts).toEqual([{ trackId: 'v1', startFrame: 30, endFrame: 40 }]);
    // The committed result closes up: b keeps its start, c follows it.
    expect(span(result.clips.find((clip) => clip.id === 'c'))).toEqual([50, 80, 30, 60]);
    expect(rippleStartPreview(trim, computeTrim(trim, -10))).toBeNull();
  });

  it('finds touching neighbours and the modifier tools', () => {
    expect(adjacentClip(row, row[1], 'start')?.id).toBe('a');
    expect(adjacentClip(row, row[0], 'start')).toBeUndefined();
    const mods = { shift: false, alt: true, meta: true, ctrl: false };
    expect(modifierTool('body', mods)).toBe('slip');
    expect(modifierTool('body', { ...mods, meta: false, shift: true })).toBe('slide');
    expect(modifierTool('body', { ...mods, ctrl: true })).toBeUndefined();
    expect(modifierTool('trim-end', mods)).toBeUndefined();
  });
});

describe('ripple and slide operations', () => {
  it('ripples linked picture and sound together and closes every unlocked track', () => {
    const clips = [makeClip('v', 'v1', 0, 0, 30), makeClip('s', 'a1', 0, 0, 30), makeClip('after', 'a1', 30, 0, 10)];
    const result = rippleTrim({ clips, clipIds: ['v', 's'], edge: 'end', deltaFrames: -10, shiftTrackIds: ['v1', 'a1'] });
    expect(result.clips.map(span)).toEqual([
      [0, 20, 0, 20],
      [0, 20, 0, 20],
      [20, 30, 0, 10],
    ]);
    expect(result.selectedClipIds).toEqual(['v', 's']);
  });

  it('slides a clip with a neighbour on one side only into the space before it', () => {
    const clips = [makeClip('gap-before', 'v1', 0, 0, 10), makeClip('m', 'v1', 20, 0, 10), makeClip('n', 'v1', 30, 5, 40)];
    const result = slideClipsBetween({ clips, clipIds: ['m'], deltaFrames: -30 });
    // At most into the empty space (10 frames) and no further than n's media allows before its in point (5).
    expect(span(result.clips[1])).toEqual([15, 25, 0, 10]);
    expect(span(result.clips[2])).toEqual([25, 65, 0, 40]);
    expect(slideClipsBetween({ clips: [makeClip('alone', 'v1', 10, 0, 10)], clipIds: ['alone'], deltaFrames: 3 }).reason).toBe(
      'selected clip must have adjacent clips on both sides',
    );
  });
});
