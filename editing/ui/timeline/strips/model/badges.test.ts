import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import { makeClip } from '../../ops/fixtures.ts';
import type { Clip } from '../../ops/types.ts';
import { appliedEffectNames, clipBadges, isFreezeFrameAsset, keyframeOffsets, linkInfoSource, linkSyncOffsets, markPercent, reframeCutOffsets } from './badges.ts';

const asset = (extra: Partial<Asset> = {}): Asset => ({ id: 'asset_a', type: 'video', name: 'a', path: '/m/a.mp4', fps: 30, durationFrames: 300, ...extra });
const keyframe = (frameOffset: number, extra: Record<string, unknown> = {}) => ({ id: `k${frameOffset}`, frameOffset, easing: 'linear' as const, ...extra });

describe('keyframe marks and reframe cuts', () => {
  it('lists the distinct offsets of keyframes that move the picture', () => {
    const clip = makeClip('c', 'v1', 0, 0, 100, {
      motion: [
        keyframe(30, { transform: { scale: 2 } }),
        keyframe(0, { transform: { xPercent: 1 } }),
        keyframe(30, { transform: { rotation: 3 } }),
        keyframe(50, { audio: { volume: 1 } }),
        keyframe(60, { transform: {} }),
      ],
    });
    expect(keyframeOffsets(clip)).toEqual([0, 30]);
    expect(markPercent(30, 120)).toBe(25);
    expect(markPercent(300, 120)).toBe(100);
    expect(markPercent(5, 0)).toBe(100);
  });

  it.each([
    { name: 'a held keyframe followed within 2 frames cuts at the next one', mode: 'follow', want: [12] },
    { name: 'other reframe modes draw no cut lines', mode: 'blur', want: [] },
  ])('$name', ({ mode, want }) => {
    const clip = makeClip('c', 'v1', 0, 0, 100, {
      reframe: { mode },
      motion: [
        keyframe(20, { easing: 'hold', transform: { xPercent: 4 } }),
        keyframe(10, { easing: 'hold', transform: { yPercent: 1 } }),
        keyframe(12, { transform: { xPercent: 2 } }),
        keyframe(11, { easing: 'hold', transform: { scale: 2 } }),
        keyframe(25, { transform: { xPercent: 0 } }),
      ],
    });
    expect(reframeCutOffsets(clip)).toEqual(want);
  });
});

describe('link and sync information', () => {
  it('a sound clip whose anchor lies 2.4 frames after its picture shows +2, the picture −2', () => {
    const picture = makeClip('pic', 'v1', 100, 0, 60, { assetId: 'asset_a', linkGroupId: 'g' });
    const sound = makeClip('snd', 'a1', 102.4, 0, 60, { assetId: 'asset_a', linkGroupId: 'g' });
    const offsets = linkSyncOffsets([sound, picture]);
    expect(offsets.get('snd')).toBe(2);
    expect(offsets.get('pic')).toBe(-2);
    const link = linkInfoSource([sound, picture]);
    expect(link.infoFor('pic')).toEqual({ linked: true, hasLinkedAudio: true, syncOffset: -2 });
    expect(clipBadges(sound, asset(), link.infoFor('snd'))[0]).toEqual({ kind: 'sync', text: '+2', title: '影音不同步：差 2 格' });
    expect(clipBadges(picture, asset(), link.infoFor('pic'))[0]).toEqual({ kind: 'sync', text: '\u22122', title: '影音不同步：差 2 格' });
  });

  it('counts speed and source in for the anchor, and leaves members of other assets alone', () => {
    // Anchor = start − in / speed: 100 − 60 / 2 = 70 against the picture's 70.
    const picture = makeClip('pic', 'v1', 70, 0, 60, { assetId: 'asset_a', linkGroupId: 'g' });
    const fast = makeClip('fast', 'a1', 100, 60, 120, { assetId: 'asset_a', linkGroupId: 'g', speed: 2 });
    const other = makeClip('music', 'a2', 500, 0, 60, { assetId: 'asset_b', linkGroupId: 'g' });
    expect([...linkSyncOffsets([picture, fast, other])]).toEqual([]);
  });

  it('a clip without partners is not linked; an explicitly unlinked pair is not either', () => {
    const lone = makeClip('lone', 'v1', 0, 0, 30);
    const unlinked = makeClip('u', 'v1', 40, 0, 30, { linkGroupId: null });
    const partner = makeClip('u2', 'a1', 40, 0, 30, { assetId: 'asset_u', linkGroupId: null });
    const link = linkInfoSource([lone, unlinked, partner]);
    expect(link.infoFor('lone')).toEqual({ linked: false, hasLinkedAudio: false, syncOffset: 0 });
    expect(link.infoFor('u').linked).toBe(false);
    expect(link.infoFor('missing').linked).toBe(false);
  });
});

describe('badges', () => {
  const none = { linked: false, hasLinkedAudio: false, syncOffset: 0 };

  it.each([
    { speed: 1.25, text: '1.25×', title: '播放速度 1.25 倍' },
    { speed: 1.5, text: '1.5×', title: '播放速度 1.5 倍' },
    { speed: 0.1, text: '0.25×', title: '播放速度 0.25 倍' },
  ])('speed $speed shows $text', ({ speed, text, title }) => {
    expect(clipBadges(makeClip('c', 'v1', 0, 0, 30, { speed }), asset(), none)).toEqual([{ kind: 'speed', text, title }]);
  });

  it('lists every badge in its fixed order', () => {
    const clip = makeClip('c', 'v1', 0, 0, 30, {
      speed: 2,
      video: {
        effects: [
          { type: 'plugin', id: 'p', pluginId: 'x', enabled: true, params: {} },
          { type: 'curves', id: 'cv', enabled: true, channels: { rgb: [], r: [], g: [], b: [], a: [] } },
        ],
      },
      audio: { effects: [{ id: 'n', type: 'noise_reduction', enabled: true }] },
      reframe: { mode: 'fill' },
      trackMatte: { clipId: 'm' } as unknown as Clip['trackMatte'],
    });
    const freeze = asset({ type: 'image', path: '/p/freeze-frames/f.png' });
    const badges = clipBadges(clip, freeze, { linked: true, hasLinkedAudio: false, syncOffset: 3 });
    expect(badges.map((badge) => badge.kind)).toEqual(['sync', 'linked', 'speed', 'freeze', 'fx']);
    expect(badges[1]).toEqual({ kind: 'linked', text: '', title: '影像和聲音連結在一起（一起移動）' });
    expect(badges[3]).toEqual({ kind: 'freeze', text: '靜止', title: '靜止畫格' });
    expect(badges[4]).toEqual({ kind: 'fx', text: 'fx', title: '已套用：曲線、外掛、降噪、放大填滿、遮罩' });
  });

  it.each([
    { reframe: { mode: 'blur' }, want: ['模糊背景'] },
    { reframe: { mode: 'follow' }, want: ['自動跟拍'] },
    { reframe: {}, want: ['自動跟拍'] },
    { reframe: undefined, want: [] },
  ])('reframe $reframe names $want', ({ reframe, want }) => {
    expect(appliedEffectNames(makeClip('c', 'v1', 0, 0, 30, reframe ? { reframe } : {}))).toEqual(want);
  });

  it('disabled effects do not count', () => {
    const clip = makeClip('c', 'v1', 0, 0, 30, {
      video: { effects: [{ type: 'curves', id: 'cv', enabled: false, channels: { rgb: [], r: [], g: [], b: [], a: [] } }] },
      audio: { effects: [{ id: 'n', type: 'noise_reduction', enabled: false }] },
    });
    expect(clipBadges(clip, asset(), none)).toEqual([]);
  });

  it.each([
    { path: '/p/freeze-frames/a.png', type: 'image', want: true },
    { path: 'C:\\p\\freeze-frames\\a.png', type: 'image', want: true },
    { path: 'freeze-frames/a.png', type: 'image', want: true },
    { path: '/p/my-freeze-frames/a.png', type: 'image', want: false },
    { path: '/p/freeze-frames', type: 'image', want: false },
    { path: '/p/freeze-frames/a.mp4', type: 'video', want: false },
  ])('$path ($type) is a freeze frame: $want', ({ path, type, want }) => {
    expect(isFreezeFrameAsset(asset({ type, path }))).toBe(want);
  });
});
