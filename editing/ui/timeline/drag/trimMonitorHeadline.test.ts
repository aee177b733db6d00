import { describe, expect, it } from 'vitest';
import { trimMonitorState } from '../../../../preview/ui/frames/model/trimMonitor.ts';
import { makeClip } from '../ops/fixtures.ts';
import { longestGap, monitorClipId, rollHeadline, trimHeadline } from './trimMonitorHeadline.ts';

describe('what a trim drag tells the trim monitor', () => {
  it.each([
    ['an edge drag with readout lines', trimHeadline('修剪結尾', ['Out 2秒', '長度 3秒']), '修剪結尾：Out 2秒\u3000長度 3秒'],
    ['an edge drag without', trimHeadline('修剪開頭', []), '修剪開頭'],
    ['a roll with its second line', rollHeadline(['剪接點', '1.5秒 → 2秒']), '滾動剪接點：1.5秒 → 2秒（總長不變）'],
    ['a roll before it moved', rollHeadline([]), '滾動剪接點（總長不變）'],
  ])('headline of %s', (_name, headline, want) => {
    expect(headline).toBe(want);
  });

  it('shows the picture of a dragged sound clip, and the neighbour across a ripple gap', () => {
    const tracks = [
      { id: 'v1', type: 'video' },
      { id: 'a1', type: 'audio' },
    ];
    const picture = makeClip('pic', 'v1', 0, 0, 30, { assetId: 'cam', linkGroupId: 'g' });
    const sound = makeClip('snd', 'a1', 0, 0, 30, { assetId: 'cam', linkGroupId: 'g' });
    const lone = makeClip('voice', 'a1', 40, 0, 30, { assetId: 'voice' });
    const clips = [picture, sound, lone, makeClip('next', 'v1', 36, 0, 30)];
    expect(monitorClipId(clips, tracks, 'snd')).toBe('pic');
    expect(monitorClipId(clips, tracks, 'voice')).toBe('voice');
    const gap = longestGap([
      { startFrame: 30, endFrame: 33 },
      { startFrame: 30, endFrame: 36 },
    ]);
    expect(gap).toBe(6);
    expect(trimMonitorState(clips, 'pic', 'end', '修剪結尾', gap)?.right?.clipId).toBe('next');
    expect(trimMonitorState(clips, 'pic', 'end', '修剪結尾', longestGap([]))?.right).toBeNull();
  });
});
