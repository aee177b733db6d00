import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import { makeClip } from '../../ops/fixtures.ts';
import type { Clip } from '../../ops/types.ts';
import { checkClipReplace, replaceClipAsset, type ClipReplaceRequest } from './clipReplace.ts';

const asset = (id: string, extra: Partial<Asset> = {}): Asset => ({ id, type: 'video', name: `${id}.mp4`, path: `/m/${id}.mp4`, fps: 30, durationFrames: 900, ...extra });
const oldVideo = asset('old', { audioStreams: 1 });
const assets: readonly Asset[] = [
  oldVideo,
  asset('four', { durationFrames: 120, audioStreams: 1 }),
  asset('silent', { audioStreams: 0 }),
  asset('short', { durationFrames: 60 }),
  asset('pic', { type: 'image', durationFrames: 150 }),
  asset('song', { type: 'audio' }),
  asset('gen_text', { type: 'generated', generatedKind: 'text' }),
  asset('sub', { type: 'subtitle' }),
  asset('big_sticker', { type: 'image', height: 1080, objectLibrary: { type: 'sticker' } }),
  asset('small_sticker', { type: 'image', height: 540, objectLibrary: { type: 'sticker' } }),
];
const find = (id: string) => assets.find((entry) => entry.id === id);

describe('checkClipReplace', () => {
  const picture = makeClip('c', 'v1', 0, 0, 90, { assetId: 'old' });
  it.each([
    ['no new asset', picture, 'old', undefined, '找不到要取代的片段或素材。'],
    ['a title', { ...picture, text: '標題' }, 'old', 'pic', '字卡、字幕不能用素材取代。'],
    ['a subtitle clip', { ...picture, assetId: 'sub' }, 'sub', 'pic', '字卡、字幕不能用素材取代。'],
    ['the same asset', picture, 'old', 'old', '已經是這個素材了。'],
    ['sound by a silent video', { ...picture, trackId: 'a1' }, 'old', 'silent', '聲音只能用有聲音的素材取代。'],
    ['sound by a sticker', { ...picture, trackId: 'a1' }, 'old', 'big_sticker', '聲音只能用有聲音的素材取代。'],
    ['a picture by generated text', picture, 'old', 'gen_text', '這種片段不能取代。'],
    ['a picture by sound', picture, 'old', 'song', '影片／圖片只能用影片／圖片取代。'],
    ['a sticker by a picture', { ...picture, assetId: 'big_sticker' }, 'big_sticker', 'pic', '貼紙只能用貼紙取代。'],
  ])('refuses %s', (_name, clip, own, next, message) => {
    expect(checkClipReplace(clip as Clip, find(own), next ? find(next) : undefined)).toEqual({ ok: false, message });
  });

  it('lets sound be replaced by a video with sound, and pictures by pictures', () => {
    expect(checkClipReplace({ ...picture, trackId: 'a1' }, oldVideo, find('song'))).toEqual({ ok: true });
    expect(checkClipReplace(picture, oldVideo, find('pic'))).toEqual({ ok: true });
  });
});

describe('replaceClipAsset', () => {
  const doc = (clips: readonly Clip[]) => ({ fps: 30, clips, assets });
  const request = (extra: Partial<ClipReplaceRequest>): ClipReplaceRequest => ({ clipId: 'c', assetId: 'four', timing: 'fromStart', sourceInFrame: 0, ...extra });

  it('reports a shortfall in timeline seconds at the clip speed, and shortens when allowed', () => {
    // Three seconds on the timeline at speed 2: six seconds of source; the new video has four.
    const clip = makeClip('c', 'v1', 30, 100, 280, { assetId: 'old', speed: 2, timelineDurationFrames: 90 });
    expect(replaceClipAsset(doc([clip]), request({}))).toEqual({
      ok: false,
      kind: 'shortfall',
      neededFrames: 90,
      availableFrames: 60,
      message: '新素材不夠長：這段需要 3.00 秒，新素材從這裡只剩 2.00 秒。',
    });
    const shortened = replaceClipAsset(doc([clip]), request({ allowShorten: true }));
    expect(shortened).toMatchObject({ ok: true, notes: ['片段縮短成 2.00 秒（新素材只有這麼長）。'], selectedClipId: 'c' });
    expect(shortened.ok && shortened.clips[0]).toMatchObject({
      assetId: 'four',
      sourceInFrame: 0,
      sourceOutFrame: 120,
      timelineDurationFrames: 60,
      label: 'four.mp4',
      speed: 2,
    });
  });

  it('uses in point 0 for a still and never reports a shortfall', () => {
    const clip = makeClip('c', 'v1', 0, 300, 900, { assetId: 'old' });
    const result = replaceClipAsset(doc([clip]), request({ assetId: 'pic', timing: 'matchSource', sourceInFrame: 40 }));
    expect(result.ok && result.clips[0]).toMatchObject({ assetId: 'pic', sourceInFrame: 0, sourceOutFrame: 600 });
  });

  it('keeps the linked sound with the old asset when the new medium is silent, and moves it along otherwise', () => {
    const clips = [makeClip('c', 'v1', 0, 0, 90, { assetId: 'old', linkGroupId: 'g' }), makeClip('s', 'a1', 0, 0, 90, { assetId: 'old', linkGroupId: 'g' })];
    const silent = replaceClipAsset(doc(clips), request({ assetId: 'silent' }));
    expect(silent).toMatchObject({ ok: true, affectedClipIds: ['c'], notes: ['新素材沒有聲音：原本連結的聲音保留。'] });
    expect(silent.ok && silent.clips[1].assetId).toBe('old');
    const sounding = replaceClipAsset(doc(clips), request({ assetId: 'four' }));
    expect(sounding).toMatchObject({ ok: true, affectedClipIds: ['c', 's'], notes: [] });
    expect(sounding.ok && sounding.clips.map((clip) => clip.assetId)).toEqual(['four', 'four']);
  });

  it('keeps a sticker its size on screen', () => {
    const clip = makeClip('c', 'v1', 0, 0, 90, {
      assetId: 'big_sticker',
      transform: { scale: 1.5, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 },
      motion: [{ id: 'k', frameOffset: 0, easing: 'linear', transform: { scale: 0.5 } }],
    });
    const result = replaceClipAsset(doc([clip]), request({ assetId: 'small_sticker' }));
    expect(result.ok && result.clips[0].transform?.scale).toBe(3);
    expect(result.ok && result.clips[0].motion?.[0].transform?.scale).toBe(1);
  });

  it.each([
    [
      'matchSource past the end',
      { timing: 'matchSource' as const, assetId: 'short' },
      '新素材沒有這段時間：舊片段從素材的 10.00 秒開始，新素材只有 2.00 秒。可以改用「從頭開始」。',
    ],
    ['an In past the end', { sourceInFrame: 70, assetId: 'short' }, '新素材的入點超過素材長度。'],
  ])('refuses %s', (_name, extra, message) => {
    const clip = makeClip('c', 'v1', 0, 300, 330, { assetId: 'old' });
    expect(replaceClipAsset(doc([clip]), request(extra))).toEqual({ ok: false, kind: 'invalid', message });
  });

  it('notes trackers and cut-outs that need redoing', () => {
    const clips = [
      makeClip('c', 'v1', 0, 0, 90, { assetId: 'old', video: { effects: [{ type: 'personCutout', id: 'p', enabled: true }] } as unknown as Clip['video'] }),
      makeClip('t', 'v2', 0, 0, 90, { text: 'x', label: '名牌', textTracking: { targetClipId: 'c', points: [{ frameOffset: 0 }] } as unknown as Clip['textTracking'] }),
    ];
    const result = replaceClipAsset(doc(clips), request({ assetId: 'four' }));
    expect(result.ok && result.notes).toEqual(['有 1 個物件跟著這段畫面追蹤（名牌）：畫面換了，請重新追蹤。', '這段有人物去背／遮罩：畫面換了，請重新去背。']);
  });
});
