// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import type { NativeEffect } from '../../../../../project/ui/model/clipVideo';
import type { EffectParam } from '../../../../../project/ui/model/effectParams';
import { findRegionParams } from '../../../overlays/model/regionBox';
import { effectRegionTargets } from '../../../overlays/regionTargets';
import { NativeEffectRegionSection } from './EffectRegion';

afterEach(() => {
  document.body.innerHTML = '';
});

const params = [
  { key: 'center', label: '範圍中心', type: 'pad', default: [0, 0], group: '範圍' },
  { key: 'regionWidth', type: 'number', min: 1, max: 100, default: 30, group: '範圍' },
  { key: 'regionHeight', type: 'number', min: 1, max: 100, default: 30, group: '範圍' },
  { key: 'shape', type: 'select', options: [{ value: 'ellipse' }, { value: 'rect' }], default: 'ellipse', group: '範圍' },
  { key: 'cell', type: 'number', min: 1, max: 20, default: 4 },
] as unknown as readonly EffectParam[];
const info = { id: 'korvel.mosaic', name: '馬賽克', params };
const region = findRegionParams(params)!;
const track = { key: 'center', points: [[0, -0.5, 0.5] as const, [1, 0.5, -0.5] as const], confidence: 80 };
const effect: NativeEffect = { type: 'effect', id: 'korvel.mosaic', enabled: true, params: { center: [0.2, 0.2], shape: 'rect', cell: 8 }, regionTrack: track };
const clip = {
  id: 'c1',
  assetId: 'a',
  trackId: 'v1',
  timelineStartFrame: 10,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  video: { effects: [effect] },
} as unknown as Clip;
const context = { assets: [{ id: 'a', type: 'video', name: 'a', path: '/m/a.mp4' }] as never, fps: 30, playheadFrame: () => 25 };

async function section(part: 'reset' | 'tracking', current: NativeEffect = effect) {
  const updates: NativeEffect[] = [];
  const onUpdateClip = (next: Clip) => updates.push(next.video!.effects[0] as NativeEffect);
  const mounted = await mount(
    <NativeEffectRegionSection
      part={part}
      info={info}
      clip={{ ...clip, video: { effects: [current] } } as Clip}
      effect={current}
      region={region}
      onUpdateClip={onUpdateClip}
      context={context}
    />,
  );
  return { updates, root: mounted.container, unmount: mounted.unmount };
}

const button = (root: HTMLElement, text: string) => [...root.querySelectorAll('button')].find((candidate) => candidate.textContent === text)!;

describe('the region section of a native effect', () => {
  it('puts the region box on the monitor while the effect is on, showing the tracked centre, and a drag shifts the track', async () => {
    const { updates, unmount } = await section('reset');
    const target = effectRegionTargets.current()!;
    expect(target).toMatchObject({
      clipId: 'c1',
      effectName: '馬賽克',
      paramLabel: '範圍中心',
      shape: 'rect',
      region: { cx: 0.2, cy: 0.2, width: 30, height: 30 },
    });
    // The monitor reads the track at the clip's source time under the playhead: frame 25 is 15 frames into the clip.
    expect(target.secondsAt!(25)).toBe(0.5);
    // A drag by (+0.1, 0) of the tracked centre and a wider box: the size is stored, the centre stays, the track moves.
    await act(async () =>
      target.write!({ cx: 0.1, cy: 0, width: 40, height: 30 }, [
        [0, -0.4, 0.5],
        [1, 0.6, -0.5],
      ]),
    );
    expect(updates[0].params).toEqual({ center: [0.2, 0.2], regionWidth: 40, shape: 'rect', cell: 8 });
    expect(updates[0].regionTrack).toEqual({
      ...track,
      points: [
        [0, -0.4, 0.5],
        [1, 0.6, -0.5],
      ],
    });
    await unmount();
    expect(effectRegionTargets.current()).toBeUndefined();
  });

  it('resets the region and its track, and registers nothing while the effect is off', async () => {
    const { updates, root, unmount } = await section('reset', { ...effect, enabled: false });
    expect(effectRegionTargets.current()).toBeUndefined();
    expect(root.textContent).toContain('效果打開後，預覽畫面上會出現範圍框');
    await act(async () => button(root, '重設範圍').click());
    expect(updates).toEqual([{ type: 'effect', id: 'korvel.mosaic', enabled: false, params: { shape: 'rect', cell: 8 } }]);
    await unmount();
  });

  it('shows whether the region follows the picture, and removes the track on request', async () => {
    const tracked = await section('tracking');
    expect(tracked.root.textContent).toContain('跟著畫面走 · 可信度 80%');
    expect(button(tracked.root, '重新追蹤').disabled).toBe(false);
    await act(async () => button(tracked.root, '解除追蹤').click());
    expect(tracked.updates[0].regionTrack).toBeUndefined();
    await tracked.unmount();
    const still = await section('tracking', { ...effect, regionTrack: undefined });
    expect(still.root.textContent).toContain('範圍不會動');
    expect(button(still.root, '追蹤').title).toBe('從播放頭這一格開始，馬賽克的範圍框底下的東西往前、往後追');
    await still.unmount();
  });
});
