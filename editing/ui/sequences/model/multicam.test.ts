import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { sequenceClip } from './sequenceFixtures.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { activeAngleAt, activeMulticam, createMulticamGroup, MULTICAM_TRACKS_MESSAGE, splitClipForAngle, switchAngleAt } from './multicam.ts';

const assets: readonly Asset[] = [
  { id: 'cam', type: 'video', name: 'cam', path: '/cam.mp4', fps: 30, durationFrames: 1000, audioStreams: 1 },
  { id: 'mute', type: 'video', name: 'mute', path: '/mute.mp4', fps: 30, durationFrames: 1000 },
];
const tracks = ['v3', 'v2', 'v1', 'a1', 'a2', 'a3'].map(newTrack);
const clip = (id: string, trackId: string, start: number, length: number, extra: Partial<Clip> = {}) =>
  sequenceClip(id, trackId, start, length, { assetId: 'mute', ...extra });
const project = (clips: readonly Clip[]) => ({ tracks, assets, clips });
/** Which angle plays at each frame of the list. */
const anglesAt = (clips: readonly Clip[], settings: { trackIds: readonly string[] }, frames: readonly number[]) =>
  frames.map((frame) => activeAngleAt({ clips }, settings, frame) + 1);

describe('createMulticamGroup', () => {
  it('refuses clips that all lie on one video track', () => {
    expect(createMulticamGroup(project([clip('a', 'v1', 0, 100), clip('b', 'v1', 100, 100)]), ['a', 'b'], { seed: 1 })).toEqual({ error: MULTICAM_TRACKS_MESSAGE });
  });

  it('makes the angles from v2 and v3, keeps only v2 enabled and silences the other angle', () => {
    const clips = [
      clip('top', 'v3', 0, 100, { assetId: 'cam' }),
      clip('mid', 'v2', 0, 100, { assetId: 'cam' }),
      clip('mid2', 'v2', 100, 100, { disabled: true }),
      clip('x', 'v1', 0, 100),
    ];
    const result = createMulticamGroup(project(clips), ['top', 'mid', 'mid2'], { seed: 7 });
    if ('error' in result) throw new Error(result.error);
    expect(result.settings.trackIds).toEqual(['v2', 'v3']);
    expect(result.angleCount).toBe(2);
    const byId = new Map(result.project.clips.map((entry) => [entry.id, entry]));
    expect(byId.get('mid')?.disabled).toBeUndefined();
    expect(byId.get('mid2')?.disabled).toBeUndefined();
    expect(byId.get('top')?.disabled).toBe(true);
    expect(byId.get('mid')?.audioDetached).toBe(true);
    expect(byId.get('mid')?.linkGroupId).toBeUndefined();
    const sounds = result.project.clips.filter((entry) => entry.trackId.startsWith('a'));
    expect(sounds).toHaveLength(2);
    // The sound detached from the main camera stays audible; the other angle's is disabled; none stays linked.
    const [mainSound] = sounds.filter((entry) => entry.label === 'mid 聲音');
    const [otherSound] = sounds.filter((entry) => entry.label === 'top 聲音');
    expect(mainSound.disabled).toBeUndefined();
    expect(otherSound.disabled).toBe(true);
    expect(sounds.every((entry) => entry.linkGroupId === undefined)).toBe(true);
    expect(byId.get('x')).toBe(clips[3]);
  });
});

describe('switchAngleAt', () => {
  const settings = { trackIds: ['v1', 'v2', 'v3'] };
  const three = [clip('a1', 'v1', 0, 300), clip('a2', 'v2', 0, 300, { disabled: true }), clip('a3', 'v3', 0, 300, { disabled: true })];

  it('cuts to angle 2 at 200 and then to angle 3 at 100, which lasts until the cut at 200', () => {
    const first = switchAngleAt({ clips: three }, settings, 200, 1, 'k1');
    if ('error' in first) throw new Error(first.error);
    const second = switchAngleAt(first, settings, 100, 2, 'k2');
    if ('error' in second) throw new Error(second.error);
    expect(anglesAt(second.clips, settings, [0, 99, 100, 199, 200, 299])).toEqual([1, 1, 3, 3, 2, 2]);
    // Every frame is still covered exactly once per angle track, with the source continuing.
    for (const trackId of settings.trackIds) {
      const pieces = second.clips.filter((entry) => entry.trackId === trackId).sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
      expect(pieces.map((entry) => [entry.timelineStartFrame, entry.sourceInFrame, entry.sourceOutFrame])).toEqual([
        [0, 0, 100],
        [100, 100, 200],
        [200, 200, 300],
      ]);
    }
    expect(new Set(second.clips.map((entry) => entry.id)).size).toBe(second.clips.length);
    expect(second.clips.some((entry) => /_mc.*_mc/.test(entry.id))).toBe(false);
  });

  it.each([
    ['an angle with no clip at the frame', [clip('a1', 'v1', 0, 300), clip('a2', 'v2', 0, 50)], 1, '第 2 台（V2）在這個時間沒有畫面。'],
    ['an angle beyond the group', three, 5, '沒有第 6 台機位。'],
  ])('refuses %s and changes nothing', (_name, clips, angle, message) => {
    expect(switchAngleAt({ clips }, settings, 100, angle, 'k')).toEqual({ error: message });
  });

  it('splits a fast clip at the source frame the speed gives, the right piece keeping the transitions', () => {
    const fast = clip('f', 'v1', 10, 200, {
      speed: 2,
      transition: { type: 'fade', durationFrames: 5 } as never,
      transitionOut: { type: 'fade', durationFrames: 4 } as never,
    });
    const [left, right] = splitClipForAngle(fast, 30, 'f2');
    expect([left.sourceInFrame, left.sourceOutFrame, left.transition]).toEqual([0, 40, undefined]);
    expect([right.id, right.timelineStartFrame, right.sourceInFrame, right.sourceOutFrame]).toEqual(['f2', 30, 40, 200]);
    expect(right.transition).toEqual(fast.transition);
    expect(right.transitionOut).toEqual(fast.transitionOut);
  });
});

describe('activeMulticam', () => {
  it.each([
    [{ trackIds: ['v1', 'v2'], sequenceId: 's1' }, 's1', true],
    [{ trackIds: ['v1', 'v2'], sequenceId: 's1' }, 's2', false],
    [{ trackIds: ['v1', 'v2'] }, 's2', true],
    [{ trackIds: ['v1'] }, 's1', false],
    [undefined, 's1', false],
  ])('group %j with active sequence %s is active: %s', (multicam, activeSequenceId, active) => {
    expect(activeMulticam({ multicam, activeSequenceId }) !== undefined).toBe(active);
  });
});
