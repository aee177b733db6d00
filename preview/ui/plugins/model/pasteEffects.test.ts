import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { copyClipEffects, pasteClipEffects, pasteEffectsMessage, readPasteGroups, removeAnimationsMessage, removeClipAnimations } from './pasteEffects.ts';

const tracks = [
  { id: 'v1', type: 'video' },
  { id: 't1', type: 'text' },
  { id: 't2', type: 'text', locked: true },
  { id: 'a1', type: 'audio' },
];
const assets = [
  { id: 'vid', type: 'video' },
  { id: 'txt', type: 'text' },
  { id: 'snd', type: 'audio' },
];
const caption = (id: string, size: number, extra: Partial<Clip> = {}) =>
  ({
    id,
    assetId: 'txt',
    trackId: 't1',
    label: id,
    text: `字幕 ${id}`,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 30,
    textStyle: { ...normalizeTextStyle({}), fontSize: size, strokes: [{ id: 's', enabled: true, color: '#000000', width: 8, opacity: 1 }] },
    ...extra,
  }) as unknown as Clip;
const video = (id: string, extra: Partial<Clip> = {}) =>
  ({ id, assetId: 'vid', trackId: 'v1', label: id, timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, ...extra }) as Clip;

describe('paste effects', () => {
  it('scales a look pasted from size 80 onto 40 by one half, and copies the size instead when font is chosen', () => {
    const source = caption('big', 80);
    const project = { clips: [source, caption('small', 40)], tracks, assets };
    const board = copyClipEffects(project, source)!;
    const look = pasteClipEffects(project, board, ['small'], ['look']);
    const pasted = look.nextClips.find((clip) => clip.id === 'small')!.textStyle!;
    expect([pasted.fontSize, pasted.strokes[0].width]).toEqual([40, 4]);
    const both = pasteClipEffects(project, board, ['small'], ['look', 'font']).nextClips.find((clip) => clip.id === 'small')!.textStyle!;
    expect([both.fontSize, both.strokes[0].width]).toEqual([80, 8]);
  });

  it('counts locked and other-kind targets and says so', () => {
    const source = caption('src', 60, { enterAnimation: { preset: 'fade' } } as never);
    const project = { clips: [source, caption('ok', 60), caption('locked', 60, { trackId: 't2' }), video('pic')], tracks, assets };
    const outcome = pasteClipEffects(project, copyClipEffects(project, source)!, ['ok', 'locked', 'pic'], ['motion']);
    expect(outcome).toMatchObject({ changedIds: ['ok'], skippedLocked: 1, skippedKind: 1 });
    expect(pasteEffectsMessage('text', ['motion', 'videoEffects'], outcome)).toBe('已把動畫貼到 1 段（1 段在鎖定軌略過，1 段類型不同略過）；不滿意按 ⌘Z。');
  });

  it('pastes a transform: the target keeps keyframes without one, takes the source ones with unique new ids, by offset', () => {
    const source = video('src', {
      transform: { x: 10 } as never,
      motion: [
        { id: 'k1', frameOffset: 5, easing: 'linear', transform: { x: 1 } },
        { id: 'k2', frameOffset: 5, easing: 'linear', transform: { x: 2 } },
        { id: 'k3', frameOffset: 0, easing: 'linear', transform: { x: 0 } },
      ] as never,
    });
    const target = video('dst', {
      motion: [
        { id: 'note', frameOffset: 3, easing: 'linear', note: 'keep' },
        { id: 'old', frameOffset: 9, easing: 'linear', transform: { x: 9 } },
      ] as never,
    });
    const project = { clips: [source, target], tracks, assets };
    const next = pasteClipEffects(project, copyClipEffects(project, source)!, ['dst'], ['transform']).nextClips[1];
    expect(next.transform).toEqual({ x: 10 });
    expect(next.motion!.map((keyframe) => [keyframe.id, keyframe.frameOffset])).toEqual([
      ['dst_paste_0', 0],
      ['note', 3],
      ['dst_paste_5', 5],
      ['dst_paste_5_2', 5],
    ]);
  });

  it('removes the animations of unlocked targets and says what it did', () => {
    const animated = (id: string, trackId = 't1') => caption(id, 60, { trackId, enterAnimation: { preset: 'fade' }, loopAnimation: { preset: 'pulse' } } as never);
    const project = { clips: [animated('a'), animated('b', 't2'), caption('plain', 60)], tracks, assets };
    const outcome = removeClipAnimations(project, ['a', 'b', 'plain']);
    expect(outcome.changedIds).toEqual(['a']);
    expect(['enterAnimation', 'loopAnimation'].some((key) => key in outcome.nextClips[0])).toBe(false);
    expect(removeAnimationsMessage(outcome)).toBe('已移除 1 段的動畫（1 段在鎖定軌略過）；不滿意按 ⌘Z。');
    expect(removeAnimationsMessage(removeClipAnimations(project, ['b']))).toBe('1 段在鎖定軌，沒有移除。');
    expect(removeAnimationsMessage(removeClipAnimations(project, ['plain']))).toBe('選取的片段沒有動畫。');
  });

  it('has nothing to copy from a sound clip', () => {
    const sound = { ...video('s'), assetId: 'snd', trackId: 'a1' } as Clip;
    expect(copyClipEffects({ clips: [sound], tracks, assets }, sound)).toBeUndefined();
  });

  it.each([
    ['nothing stored', null, ['look', 'font', 'motion', 'sound', 'videoEffects', 'transform']],
    ['unreadable', '{', ['look', 'font', 'motion', 'sound', 'videoEffects', 'transform']],
    ['an unknown id beside position', '["nope","position"]', ['position']],
  ])('reads stored groups: %s', (_name, stored, want) => {
    expect(readPasteGroups(stored)).toEqual(want);
  });
});
