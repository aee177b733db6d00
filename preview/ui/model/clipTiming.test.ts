import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document.ts';
import {
  clipEndFrame,
  clipPlacedFrames,
  clipsOverlap,
  clipTimelineFrames,
  frameSpan,
  offsetFrameClamped,
  sequenceEndFrame,
  validateClipPlacement,
  validateClipPlacements,
} from '../../../project/ui/model/clipTiming.ts';
import { formatTimecode } from '../../../project/ui/model/timeDisplay.ts';
import { addTrack } from '../../../project/ui/model/tracks.ts';
import { audioTargetFor, chooseAudioTrack, detachClipAudio, isThroughEdit, linkedAudioClipIdsInRange } from './clipTiming.ts';

const NOW = new Date('2026-03-01T00:00:00Z');

const span = (start: number, end: number, extra: Record<string, unknown> = {}) => ({
  id: `c${start}`,
  trackId: 'v1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: end - start,
  ...extra,
});

function project(stored: Record<string, unknown>): ProjectDocument {
  return normalizeProjectDocument(
    {
      assets: [
        { id: 'talk', type: 'video', durationFrames: 1000, audioStreams: [{}] },
        { id: 'mute', type: 'video', durationFrames: 1000 },
      ],
      ...stored,
    },
    NOW,
  );
}

describe('clip measures', () => {
  it.each([
    ['speed 2 rounds 22.5 up', 2, 23],
    ['speed 8 counts as 4', 8, 11],
    ['speed 0 counts as 0.25', 0, 180],
    ['no speed', undefined, 45],
    ['a non-numeric speed', '2', 45],
  ])('a 45-frame source at %s lasts %d frames', (_name, speed, frames) => {
    const clip = { ...span(0, 45), speed };
    expect(clipTimelineFrames(clip)).toBe(frames);
    expect(clipPlacedFrames(clip)).toBe(frames);
  });

  it('gives an empty source range length 0 but one placed frame', () => {
    const clip = span(10, 10);
    expect([clipTimelineFrames(clip), clipPlacedFrames(clip), clipEndFrame(clip)]).toEqual([0, 1, 11]);
    expect(sequenceEndFrame([clip])).toBe(10);
    expect(sequenceEndFrame([])).toBe(0);
  });

  it.each([
    [[2.4, 7.6], 6],
    [[9, 3], 0],
  ])('frameSpan %j is %d', ([a, b], expected) => {
    expect(frameSpan(a, b)).toBe(expected);
  });

  it.each([
    [10, 5, 100, 15],
    [10, -50, 100, 0],
    [90, 20, 100, 100],
    [Number.NaN, 3, 100, 3],
    [10, 5, Number.NaN, 0],
    [10, 5, -8, 0],
  ])('offsetFrameClamped(%s, %s, %s) is %d', (frame, delta, limit, expected) => {
    expect(offsetFrameClamped(frame, delta, limit)).toBe(expected);
  });

  it.each([
    [3725, 25, '00:02:29:00'],
    [3725, 0, '01:02:05:00'],
    [90, 30, '00:00:03:00'],
    [30 * 3600 * 100 + 7, 30, '100:00:00:07'],
  ])('formatTimecode(%d, %d) is %s', (frames, fps, text) => {
    expect(formatTimecode(frames, fps)).toBe(text);
  });
});

describe('placement checks', () => {
  it.each([
    [span(0, 100), span(100, 150), false],
    [span(0, 100), span(99, 150), true],
    [span(0, 100), span(99, 150, { trackId: 'v2' }), false],
    [span(10, 10), span(10, 20), true],
  ])('overlap of %j and %j is %s', (a, b, expected) => {
    expect(clipsOverlap(a, b)).toBe(expected);
    expect(clipsOverlap(b, a)).toBe(expected);
  });

  it.each([
    ['a negative start', span(-5, 10), 'timelineStartFrame must be non-negative'],
    ['an empty range', span(200, 200), 'clip duration must be positive'],
    ['an overlap', { ...span(40, 60), id: 'new' }, 'clip overlaps c0'],
  ])('refuses %s', (_name, clip, reason) => {
    expect(validateClipPlacement(clip, [span(0, 50), span(100, 150)])).toEqual({ valid: false, reason });
  });

  it('agrees with the clip-by-clip check when many clips change', () => {
    const clips = Array.from({ length: 30 }, (_, index) => span(index * 10, index * 10 + 10));
    const replace = (changed: readonly ReturnType<typeof span>[]) => clips.map((clip) => changed.find((candidate) => candidate.id === clip.id) ?? clip);
    const moved = clips.map((clip) => ({ ...clip, timelineStartFrame: clip.timelineStartFrame + 1000 }));
    expect(validateClipPlacements(moved, replace(moved))).toEqual({ valid: true });
    const colliding = moved.map((clip, index) => (index === 29 ? { ...clip, timelineStartFrame: 1285 } : clip));
    expect(validateClipPlacements(colliding, replace(colliding))).toEqual({ valid: false, reason: `clip overlaps ${colliding[29].id}` });
    const ontoUnchanged = [...moved.slice(0, 20), { ...clips[25], timelineStartFrame: 245 }];
    expect(validateClipPlacements(ontoUnchanged, replace(ontoUnchanged))).toEqual({ valid: false, reason: 'clip overlaps c240' });
  });
});

describe('tracks', () => {
  const v1v2a1 = project({ tracks: [{ id: 'v2', type: 'video' }] });

  it.each([
    ['a video track', 'video', undefined, 'v3'],
    ['a video track before v2', 'video', 'v2', 'v3'],
    ['a sound track', 'audio', undefined, 'a2'],
  ] as const)('adds %s', (_name, kind, before, id) => {
    const result = addTrack(v1v2a1, kind, before, NOW);
    expect(result.ok && result.track).toEqual({
      id,
      type: kind,
      name: `${id.toUpperCase()} ${kind === 'video' ? 'Video' : 'Audio'}`,
      locked: false,
      muted: false,
      solo: false,
      targeted: false,
    });
    expect(result.ok && result.project.tracks.map((track) => track.id)).toEqual(kind === 'video' ? ['v3', 'v2', 'v1', 'a1'] : ['v2', 'v1', 'a1', 'a2']);
    expect(result.ok && result.project.updatedAt).toBe(NOW.toISOString());
    expect(v1v2a1.tracks).toHaveLength(3);
  });

  it.each([
    ['a video track before v1 with only v1', project({}), 'video', 'v1', { ok: true }],
    ['a sound track before a1', project({}), 'audio', 'a1', { ok: false, reason: '已經沒有可新增的音訊軌。' }],
    [
      'a seventh video track',
      project({ tracks: ['v2', 'v3', 'v4', 'v5', 'v6'].map((id) => ({ id })) }),
      'video',
      undefined,
      { ok: false, reason: '已經沒有可新增的影片軌。' },
    ],
  ] as const)('%s', (_name, document, kind, before, expected) => {
    const result = addTrack(document, kind, before, NOW);
    expect(result).toMatchObject(expected);
    if (result.ok) expect(result.track.id).toBe('v2');
  });

  it('picks sound tracks: preferred first, unlocked only, free unless inserting', () => {
    const document = project({
      tracks: [
        { id: 'a2', type: 'audio' },
        { id: 'a3', type: 'audio', locked: true },
      ],
      clips: [{ id: 'busy', assetId: 'talk', trackId: 'a1', sourceOutFrame: 100 }],
    });
    expect(chooseAudioTrack(document, 'a1', 0, 50, 'place')).toBe('a2');
    expect(chooseAudioTrack(document, 'a1', 0, 50, 'insert')).toBe('a1');
    expect(chooseAudioTrack(document, 'a1', 0, 50, 'overwrite', ['busy'])).toBe('a1');
    expect(chooseAudioTrack(document, 'a3', 200, 250, 'place')).toBe('a1');
    expect(audioTargetFor('v1', undefined, document.assets[0])).toBe('v1');
    expect(audioTargetFor('v1', undefined, document.assets[1])).toBeUndefined();
    expect(audioTargetFor('v1', undefined, document.assets[0], true)).toBeUndefined();
    expect(audioTargetFor('v1', 'a4', undefined)).toBe('a4');
  });

  it('finds linked sound clips in a range', () => {
    const document = project({
      clips: [
        { id: 'v', assetId: 'talk', trackId: 'v1', sourceOutFrame: 100, linkGroupId: 'g' },
        { id: 's', assetId: 'talk', trackId: 'a1', sourceOutFrame: 100, linkGroupId: 'g' },
        { id: 'late', assetId: 'talk', trackId: 'a1', timelineStartFrame: 300, sourceOutFrame: 100, linkGroupId: 'g' },
      ],
    });
    expect(linkedAudioClipIdsInRange(document, 'v1', 0, 50)).toEqual(['s']);
  });
});

describe('detachClipAudio', () => {
  it('moves the sound of a video clip onto a free sound track, linked and selected', () => {
    const document = project({
      clips: [
        { id: 'v', assetId: 'talk', trackId: 'v1', sourceInFrame: 10, sourceOutFrame: 70, speed: 2, audio: { volume: 0.5 }, disabled: true, label: '訪談' },
        { id: 'busy', assetId: 'mute', trackId: 'a1', sourceOutFrame: 100 },
      ],
    });
    const result = detachClipAudio(document, ['v'], 'n1');
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.addedTrackIds).toEqual(['a2']);
    expect(result.selectedClipIds).toEqual(['clip_v_audio_n1_0', 'v']);
    expect(result.detachedCount).toBe(1);
    const [video, , sound] = result.project.clips;
    expect(video).toMatchObject({ id: 'v', linkGroupId: 'link_detach_n1_0', audioDetached: true });
    expect('audio' in video).toBe(false);
    expect(sound).toEqual({
      id: 'clip_v_audio_n1_0',
      assetId: 'talk',
      trackId: 'a2',
      timelineStartFrame: 0,
      sourceInFrame: 10,
      sourceOutFrame: 70,
      speed: 2,
      audio: { volume: 0.5 },
      disabled: true,
      linkGroupId: 'link_detach_n1_0',
      label: '訪談 聲音',
      source: 'user',
    });
    expect(document.clips[0].audio).toEqual({ volume: 0.5 });
    const again = detachClipAudio(result.project, ['v'], 'n2');
    expect(again).toEqual({ ok: false, message: '選取的片段沒有可以拆出來的聲音（可能已經拆過，或素材本身沒有聲音）。' });
  });

  it('skips clips when every sound track is taken and none can be added', () => {
    const sound = ['a1', 'a2', 'a3', 'a4'].map((id) => ({ id: `busy_${id}`, assetId: 'mute', trackId: id, sourceOutFrame: 500 }));
    const document = project({
      tracks: ['a2', 'a3', 'a4'].map((id) => ({ id, type: 'audio' })),
      clips: [{ id: 'v', assetId: 'talk', trackId: 'v1', sourceOutFrame: 100 }, ...sound],
    });
    expect(detachClipAudio(document, ['v'], 1)).toEqual({ ok: false, message: '沒有可以放聲音的聲音軌。' });
  });
});

describe('isThroughEdit', () => {
  it.each([
    ['continuing pieces', { timelineStartFrame: 100, sourceInFrame: 100 }, true],
    ['a shifted source', { timelineStartFrame: 100, sourceInFrame: 101 }, false],
    ['another speed', { timelineStartFrame: 100, sourceInFrame: 100, speed: 2 }, false],
  ])('%s', (_name, second, expected) => {
    const first = { ...span(0, 100), assetId: 'a' } as never;
    const other = { ...span(0, 100), id: 'b', assetId: 'a', ...second } as never;
    expect(isThroughEdit(first, other)).toBe(expected);
  });
});
