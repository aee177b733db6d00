import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { sequenceClip } from './sequenceFixtures.ts';
import { alignClipsByAudioLag, audioSyncCandidates } from './audioAlign.ts';

const clip = (id: string, trackId: string, start: number, extra: Partial<Clip> = {}) => sequenceClip(id, trackId, start, 100, extra);

describe('alignClipsByAudioLag', () => {
  it('moves a clip and its link partner by the lag', () => {
    const clips = [clip('ref', 'v1', 10), clip('cam2', 'v2', 0, { linkGroupId: 'g' }), clip('cam2s', 'a1', 0, { linkGroupId: 'g' })];
    const result = alignClipsByAudioLag({ fps: 30, clips }, 'ref', [{ clipId: 'cam2', lagSeconds: -1, confidence: 1 }]);
    if ('error' in result) throw new Error(result.error);
    expect(result.clips.map((entry) => entry.timelineStartFrame)).toEqual([10, 40, 40]);
    expect(result.moved).toEqual([{ clipId: 'cam2', deltaFrames: 40 }]);
  });

  it('shifts the whole group right, the reference too, when a clip would start before frame 0', () => {
    const clips = [clip('ref', 'v1', 0), clip('cam2', 'v2', 0)];
    const result = alignClipsByAudioLag({ fps: 30, clips }, 'ref', [{ clipId: 'cam2', lagSeconds: 2, confidence: 1 }]);
    if ('error' in result) throw new Error(result.error);
    expect(result.clips.map((entry) => entry.timelineStartFrame)).toEqual([60, 0]);
    expect(result.moved).toEqual([
      { clipId: 'ref', deltaFrames: 60 },
      { clipId: 'cam2', deltaFrames: 0 },
    ]);
  });

  it.each([
    ['an unknown reference', [clip('a', 'v1', 0)], 'x', '找不到基準片段。'],
    ['a changed speed', [clip('ref', 'v1', 0), clip('b', 'v2', 0, { speed: 2 })], 'ref', '有片段改過速度，先改回 1 倍再對齊。'],
    [
      'an overlap with a clip that stays',
      [clip('ref', 'v1', 0), clip('b', 'v2', 0), clip('stay', 'v2', 150)],
      'ref',
      '「b」對齊後會跟同一軌的「stay」重疊；先把各台機器放在不同的軌道（或空的地方）再對齊。',
    ],
  ])('refuses %s', (_name, clips, reference, error) => {
    expect(alignClipsByAudioLag({ fps: 30, clips }, reference, [{ clipId: 'b', lagSeconds: -3, confidence: 1 }])).toEqual({ error });
  });
});

describe('audioSyncCandidates', () => {
  const assets: readonly Asset[] = [
    { id: 'cam', type: 'video', name: 'cam', path: '/cam.mp4', fps: 30, durationFrames: 100, audioStreams: 1 },
    { id: 'silent', type: 'video', name: 'silent', path: '/s.mp4', fps: 30, durationFrames: 100 },
    { id: 'rec', type: 'audio', name: 'rec', path: '/r.wav', fps: 30, durationFrames: 100 },
  ];

  it('keeps one clip per link group with sound, in track-id order, and takes the reference from its group', () => {
    const clips = [
      clip('v', 'v1', 0, { linkGroupId: 'g' }),
      clip('vs', 'a1', 0, { linkGroupId: 'g', assetId: 'rec' }),
      clip('quiet', 'v2', 0, { assetId: 'silent' }),
      clip('ext', 'a2', 0, { assetId: 'rec' }),
    ];
    const result = audioSyncCandidates({ clips, assets }, ['v', 'vs', 'quiet', 'ext'], 'v');
    expect(result.clips.map((entry) => entry.id)).toEqual(['vs', 'ext']);
    expect(result.reference?.id).toBe('vs');
  });
});
