import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import { makeClip, makeTracks } from '../../ops/fixtures.ts';
import type { Clip } from '../../ops/types.ts';
import { linkActionFor } from '../../panel/model/selection.ts';
import { clampMenuPosition, clipMenuFrame, clipMenuGroups, MENU_RESERVE } from './clipMenu.ts';

const assets: readonly Asset[] = [
  { id: 'cam', type: 'video', name: 'cam', path: '/m/cam.mp4', fps: 30, durationFrames: 900, audioStreams: 1 },
  { id: 'mute', type: 'video', name: 'mute', path: '/m/mute.mp4', fps: 30, durationFrames: 900 },
  { id: 'song', type: 'audio', name: 'song', path: 'relative/song.wav', fps: 30, durationFrames: 900 },
  { id: 'pic', type: 'image', name: 'pic', path: '/m/pic.png', fps: 30, durationFrames: 150 },
];
const project = (clips: readonly Clip[]) => ({ clips, tracks: makeTracks(['v1', 'a1']), assets });
const offers = { detachAudio: true, openInSource: true, freezeFrame: true, applyTextStyle: true, reveal: true };

function titles(clips: readonly Clip[], clip: Clip, pointerFrame: number | undefined, selected: readonly string[] = []) {
  const groups = clipMenuGroups({ project: project(clips), clip, pointerFrame, playheadFrame: 0, linkAction: linkActionFor(clips, clip, selected), offers });
  return groups.flat().map((entry) => (entry.kind === 'item' ? entry.title : entry.kind));
}

describe('the clip menu', () => {
  it.each<[string, readonly Clip[], string, number | undefined, readonly string[], readonly string[]]>([
    [
      'a video with sound on V1',
      [makeClip('v', 'v1', 0, 0, 90, { assetId: 'cam' })],
      'v',
      40,
      [],
      ['影音分離', 'speed', '停用片段', '在 Source 打開', '在這裡建立靜止畫格', 'colors', 'reveal'],
    ],
    [
      'a linked pair',
      [makeClip('v', 'v1', 0, 0, 90, { assetId: 'cam', linkGroupId: 'g' }), makeClip('s', 'a1', 0, 0, 90, { assetId: 'cam', linkGroupId: 'g' })],
      'v',
      40,
      [],
      ['取消影音連結', 'speed', '停用片段', '在 Source 打開', '在這裡建立靜止畫格', 'colors', 'reveal'],
    ],
    [
      'a picture selected with a sound clip, opened without a pointer frame',
      [makeClip('v', 'v1', 0, 0, 90, { assetId: 'mute', linkGroupId: null }), makeClip('s', 'a1', 0, 0, 90, { assetId: 'song', linkGroupId: null })],
      'v',
      undefined,
      ['v', 's'],
      ['連結畫面和聲音', 'speed', '停用片段', '在 Source 打開', 'colors', 'reveal'],
    ],
    ['a disabled still', [makeClip('p', 'v1', 0, 0, 90, { assetId: 'pic', disabled: true })], 'p', 10, [], ['啟用片段', '在 Source 打開', 'colors', 'reveal']],
    ['sound with a relative path', [makeClip('s', 'a1', 0, 0, 90, { assetId: 'song' })], 's', 10, [], ['speed', '停用片段', '在 Source 打開', 'colors']],
    ['a caption', [makeClip('t', 'v1', 0, 0, 90, { assetId: 'title', text: '第一句' })], 't', 10, [], ['停用片段', '套用文字樣式…', 'colors']],
  ])('for %s', (_name, clips, id, frame, selected, want) => {
    const clip = clips.find((entry) => entry.id === id) as Clip;
    expect(titles(clips, clip, frame, selected)).toEqual(want);
  });

  it('opens the apply-text-style dialog on the caption from 套用文字樣式…', () => {
    const caption = makeClip('t', 'v1', 0, 0, 90, { assetId: 'title', text: '第一句' });
    const groups = clipMenuGroups({
      project: project([caption]),
      clip: caption,
      pointerFrame: 10,
      playheadFrame: 0,
      linkAction: linkActionFor([caption], caption, []),
      offers,
    });
    const entry = groups.flat().find((candidate) => candidate.kind === 'item' && candidate.title === '套用文字樣式…');
    expect(entry).toMatchObject({ actionId: 'text_style_apply', args: { clipId: 't' } });
  });

  it('offers beat detection for clips with sound and video enhance for pictures, never for titles', () => {
    const tools = (clip: Clip) =>
      clipMenuGroups({
        project: project([clip]),
        clip,
        pointerFrame: undefined,
        playheadFrame: 0,
        linkAction: linkActionFor([clip], clip, []),
        offers: { beatDetection: true, videoEnhance: true },
      })
        .flat()
        .flatMap((entry) => (entry.kind === 'item' && entry.title.endsWith('…') ? [entry.title] : []));
    expect(tools(makeClip('v', 'v1', 0, 0, 90, { assetId: 'cam' }))).toEqual(['畫質增強…', '節拍偵測…']);
    expect(tools(makeClip('m', 'v1', 0, 0, 90, { assetId: 'mute' }))).toEqual(['畫質增強…']);
    expect(tools(makeClip('s', 'a1', 0, 0, 90, { assetId: 'song' }))).toEqual(['節拍偵測…']);
    expect(tools(makeClip('t', 'v1', 0, 0, 90, { assetId: 'cam', text: '標題' }))).toEqual([]);
  });

  it('offers the speed ramp row for video and sound clips only, when the host offers it', () => {
    const kinds = (clip: Clip, speedRamp: boolean) =>
      clipMenuGroups({ project: project([clip]), clip, pointerFrame: undefined, playheadFrame: 0, linkAction: linkActionFor([clip], clip, []), offers: { speedRamp } })
        .flat()
        .map((entry) => entry.kind);
    expect(kinds(makeClip('v', 'v1', 0, 0, 90, { assetId: 'cam' }), true)).toContain('ramp');
    expect(kinds(makeClip('s', 'a1', 0, 0, 90, { assetId: 'song' }), true)).toContain('ramp');
    expect(kinds(makeClip('p', 'v1', 0, 0, 90, { assetId: 'pic' }), true)).not.toContain('ramp');
    expect(kinds(makeClip('v', 'v1', 0, 0, 90, { assetId: 'cam' }), false)).not.toContain('ramp');
  });

  it.each<[string, Clip, readonly string[], readonly string[]]>([
    ['one video clip', makeClip('v', 'v1', 0, 0, 90, { assetId: 'mute' }), ['v'], ['包成巢狀片段', '人物去背']],
    ['two chosen clips', makeClip('v', 'v1', 0, 0, 90, { assetId: 'mute' }), ['v', 'w'], ['包成巢狀片段（2 段）', '人物去背', '用聲音對齊（2 段）', '建立多機組']],
    [
      'a clip under an enabled track matte',
      makeClip('v', 'v1', 0, 0, 90, { assetId: 'mute', trackMatte: { sourceClipId: 'x', enabled: true, channel: 'luma' } }),
      ['v'],
      ['包成巢狀片段'],
    ],
    ['a sound clip', makeClip('s', 'a1', 0, 0, 90, { assetId: 'song' }), ['s'], ['包成巢狀片段']],
    ['a nested clip', makeClip('n', 'v1', 0, 0, 90, { assetId: 'nest' }), ['n'], ['包成巢狀片段', '人物去背', '打開巢狀片段']],
  ])('offers the sequence items for %s', (_name, clip, targets, expected) => {
    const nested: Asset = { id: 'nest', type: 'video', name: '巢狀：巢狀 1', path: '', fps: 30, durationFrames: 90, nestedSequenceId: 'seq_nest_1' };
    const groups = clipMenuGroups({
      project: { ...project([clip]), assets: [...assets, nested] },
      clip,
      pointerFrame: undefined,
      playheadFrame: 0,
      linkAction: linkActionFor([clip], clip, []),
      offers: { nest: true, personMatte: true, syncByAudio: true, multicam: true, openSequence: true },
      targets,
    });
    const items = groups.flat().flatMap((entry) => (entry.kind === 'item' && entry.key !== 'disable' ? [entry.title] : []));
    expect(items).toEqual(expected);
    // Without the hosts, none of these items is offered.
    const bare = clipMenuGroups({
      project: project([clip]),
      clip,
      pointerFrame: undefined,
      playheadFrame: 0,
      linkAction: linkActionFor([clip], clip, []),
      offers: {},
      targets,
    });
    expect(bare.flat().filter((entry) => entry.kind === 'item' && entry.key !== 'disable')).toEqual([]);
  });

  it('opens at the pointer frame, else the playhead kept on the clip, and stays inside the window', () => {
    const clip = makeClip('c', 'v1', 100, 0, 50);
    expect(clipMenuFrame(clip, 120, 0)).toBe(120);
    expect(clipMenuFrame(clip, undefined, 10)).toBe(100);
    expect(clipMenuFrame(clip, undefined, 500)).toBe(149);
    expect(clampMenuPosition(1390, 2, MENU_RESERVE.clip, { width: 1400, height: 900 })).toEqual({ x: 1150, y: 8 });
  });

  it("offers 貼上效果 only while the copied look is of the clip's kind, counting the other targets of that kind", () => {
    const a = makeClip('a', 'v1', 0, 0, 90, { assetId: 'mute' });
    const b = makeClip('b', 'v1', 90, 0, 90, { assetId: 'mute' });
    const c = makeClip('c', 'v1', 180, 0, 90, { assetId: 'pic' });
    const title = makeClip('t', 'v1', 270, 0, 90, { assetId: 'mute', text: '標題', textStyle: {} as never });
    const clips = [a, b, c, title];
    const copied = { kind: 'visual' as const, label: '海邊', clip: a };
    const entries = (clip: Clip, targets: readonly string[], groups: readonly string[], clipboard = copied) =>
      clipMenuGroups({
        project: project(clips),
        clip,
        pointerFrame: undefined,
        playheadFrame: 0,
        linkAction: linkActionFor(clips, clip, []),
        offers: { clipEffects: true },
        targets,
        effectClipboard: clipboard,
        pasteGroups: groups,
      })
        .flat()
        .filter((entry) => (entry.kind === 'item' && entry.key.endsWith('effects')) || entry.kind === 'pasteGroups');
    const [copy, paste, chips] = entries(b, ['a', 'b', 'c', 't'], ['videoEffects']);
    expect(copy).toMatchObject({ title: '複製效果', args: { clipId: 'b', fromMenu: true } });
    // The copied clip and the title are left out of the count.
    expect(paste).toMatchObject({ title: '貼上效果到 2 段', disabled: false, args: { clipIds: ['a', 'b', 'c', 't'] } });
    expect(chips).toEqual({
      kind: 'pasteGroups',
      pasteKind: 'visual',
      source: '海邊',
      groups: [
        { kind: 'visual', id: 'videoEffects', label: '畫面效果', hint: '調色、模糊…等效果', on: true },
        { kind: 'visual', id: 'transform', label: '位置大小', hint: '位置、縮放、旋轉、透明度、關鍵點', on: false },
      ],
    });
    // One target is "貼上效果"; no group of the kind chosen, or only the copied clip chosen, disables it.
    expect(entries(b, ['b'], ['videoEffects'])[1]).toMatchObject({ title: '貼上效果', disabled: false });
    expect(entries(b, ['b'], ['look', 'font'])[1]).toMatchObject({ disabled: true });
    expect(entries(a, ['a'], ['videoEffects'])[1]).toMatchObject({ disabled: true });
    // A title's menu with a picture's look copied offers only the copy.
    expect(entries(title, ['t'], ['videoEffects']).map((entry) => (entry.kind === 'item' ? entry.title : entry.kind))).toEqual(['複製效果']);
  });
});
