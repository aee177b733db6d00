import { describe, expect, it, vi } from 'vitest';
import { makeClip } from '../../../../editing/ui/timeline/ops/fixtures.ts';
import { createTrimMonitorFeed, trimMonitorState } from './trimMonitor.ts';

// a 0..30, b 30..60 (source 10..40), c 64..94 after a 4-frame gap, all on v1; a half-speed clip on v2.
const clips = [makeClip('a', 'v1', 0, 0, 30), makeClip('b', 'v1', 30, 10, 40), makeClip('c', 'v1', 64, 0, 30), makeClip('slow', 'v2', 0, 0, 30, { speed: 0.5 })];
const frames = (value: { clipId: string; sourceFrame: number; timelineFrame: number; changing: boolean; caption: string } | null) =>
  value && [value.clipId, value.sourceFrame, value.timelineFrame, value.changing, value.caption];

describe('trim monitor', () => {
  it.each([
    ['end: this clip’s last frame and the next one’s first', 'end', 0, ['b', 39, 59, true, '出點（這段最後一格）'], null],
    ['end within a gap allowance finds the clip after the gap', 'end', 4, ['b', 39, 59, true, '出點（這段最後一格）'], ['c', 0, 64, false, '下一段第一格']],
    ['start: the previous clip’s last frame and this one’s first', 'start', 0, ['a', 29, 29, false, '上一段最後一格'], ['b', 10, 30, true, '入點（這段第一格）']],
    ['slip: both ends of this clip, both changing', 'slip', 0, ['b', 10, 30, true, '這段第一格'], ['b', 39, 59, true, '這段最後一格']],
    ['slide: the neighbours, both changing', 'slide', 4, ['a', 29, 29, true, '上一段最後一格'], ['c', 0, 64, true, '下一段第一格']],
  ] as const)('%s', (_name, mode, gap, left, right) => {
    const state = trimMonitorState(clips, 'b', mode, '修剪結尾', gap);
    expect([frames(state!.left), frames(state!.right)]).toEqual([left, right]);
  });

  it('counts a clip’s end at its speed and answers null for a missing clip', () => {
    expect(frames(trimMonitorState(clips, 'slow', 'end', 'x')!.left)).toEqual(['slow', 29, 59, true, '出點（這段最後一格）']);
    expect(trimMonitorState(clips, 'gone', 'end', 'x')).toBeNull();
  });

  it('the feed tells its subscribers only about a different state', () => {
    const feed = createTrimMonitorFeed();
    const heard = vi.fn();
    const stop = feed.subscribe(heard);
    const state = trimMonitorState(clips, 'b', 'end', '修剪結尾');
    feed.set(state);
    feed.set(trimMonitorState(clips, 'b', 'end', '修剪結尾'));
    feed.set({ ...state!, headline: '修剪開頭' });
    feed.set(null);
    feed.set(null);
    stop();
    feed.set(state);
    expect(heard.mock.calls.map(([value]) => value?.headline ?? null)).toEqual(['修剪結尾', '修剪開頭', null]);
  });
});
