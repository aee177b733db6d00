import { expect, it } from 'vitest';
import { clipAudioPlugins, makeAudioPlugin, setClipAudioPlugin } from '../../../../project/ui/audio/audioPlugins.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { auditionClip, auditionRange, auditionTimelineFrame } from './audioStudioModel.ts';

// A clip from source frame 60 to 120 played at double speed from timeline frame 100 (30 frames long).
const clip = { id: 'c', assetId: 'a', trackId: 'a1', timelineStartFrame: 100, sourceInFrame: 60, sourceOutFrame: 120, speed: 2, label: 'c', source: 'user' } as Clip;

it('plays the clip’s source stretch and maps its time to timeline frames at the clip’s speed', () => {
  expect(auditionRange(clip, 30)).toEqual({ start: 2, end: 4 });
  expect(auditionRange({ ...clip, speed: undefined }, 30)).toEqual({ start: 2, end: 4 });
  expect(auditionTimelineFrame(clip, 30, 2)).toBe(100);
  expect(auditionTimelineFrame(clip, 30, 3)).toBe(115);
});

it('hears the candidate in place of the stored plug-in of its id, or without it', () => {
  const stored = setClipAudioPlugin(clip, makeAudioPlugin('korvel.audio.level', { gainDb: 3 }));
  const candidate = makeAudioPlugin('korvel.audio.level', { gainDb: 9 });
  expect(clipAudioPlugins(auditionClip(stored, candidate, true)).map((plugin) => plugin.gainDb)).toEqual([9]);
  expect(clipAudioPlugins(auditionClip(stored, candidate, false))).toEqual([]);
});
