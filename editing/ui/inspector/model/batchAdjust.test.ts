import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';
import { adjustBatch, batchFingerprint, classifyBatchClips, DEFAULT_TEXT_DELTAS, DEFAULT_TRANSFORM_DELTAS, typedBatchValue } from './batchAdjust.ts';

const assets = [
  { id: 'video', type: 'video' },
  { id: 'sound', type: 'audio' },
  { id: 'title', type: 'generated', generatedKind: 'text' },
] as unknown as readonly Asset[];
const tracks = [
  { id: 'v1', type: 'video' },
  { id: 'v2', type: 'video', locked: true },
  { id: 'a1', type: 'audio' },
] as unknown as readonly Track[];
const project = { assets, tracks };

function clip(id: string, extra: Partial<Clip> = {}): Clip {
  return { id, assetId: 'video', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, label: id, source: 'user', ...extra };
}
const at = (x: number, extra: Partial<Clip['transform']> = {}) => ({ transform: { scale: 1, xPercent: x, yPercent: 0, rotation: 0, opacity: 1, ...extra } });

describe('batch adjust', () => {
  it('moves from the snapshot, so moving back restores, and keeps stretch factors', () => {
    const snapshot = [clip('a', at(-20, { stretchX: 2 })), clip('b', at(30))];
    const classes = classifyBatchClips(project, snapshot);
    const moved = adjustBatch(snapshot, classes, { ...DEFAULT_TRANSFORM_DELTAS, moveX: 10 }, DEFAULT_TEXT_DELTAS);
    expect(moved.map((c) => c.transform?.xPercent)).toEqual([-10, 40]);
    expect(moved[0].transform?.stretchX).toBe(2);
    const back = adjustBatch(snapshot, classes, DEFAULT_TRANSFORM_DELTAS, DEFAULT_TEXT_DELTAS);
    expect(back.map((c) => c.transform?.xPercent)).toEqual([-20, 30]);
  });

  it('moves keyframes along and scales keyframe opacity by the chosen one', () => {
    const keyed = clip('k', {
      ...at(0, { opacity: 0.5 }),
      motion: [
        { id: 'k1', frameOffset: 0, easing: 'linear', transform: { xPercent: -50, opacity: 0.4 } },
        { id: 'k2', frameOffset: 20, easing: 'linear', transform: { xPercent: 50 } },
      ],
    });
    const [moved] = adjustBatch([keyed], classifyBatchClips(project, [keyed]), { ...DEFAULT_TRANSFORM_DELTAS, moveX: 10, opacity: 0.25 }, DEFAULT_TEXT_DELTAS);
    expect(moved.motion?.map((k) => k.transform)).toEqual([{ xPercent: -40, opacity: 0.2 }, { xPercent: 60 }]);
    expect(moved.transform?.opacity).toBe(0.25);
  });

  it('scales font sizes never below 4, leaves sound and locked clips out, and counts them', () => {
    const small = clip('t1', {
      assetId: 'title',
      text: 'a',
      textStyle: { fontSize: 7 } as Clip['textStyle'],
      textRuns: [{ start: 0, end: 1, fontSize: 60 }],
    } as Partial<Clip>);
    const smaller = clip('t2', { assetId: 'title', text: 'b', textStyle: { fontSize: 6 } as Clip['textStyle'] });
    const sound = clip('s', { assetId: 'sound', trackId: 'a1' });
    const locked = clip('l', { trackId: 'v2' });
    const selection = [small, smaller, sound, locked];
    const classes = classifyBatchClips(project, selection);
    expect([classes.text.length, classes.picture.length, classes.sound.length, classes.locked.length]).toEqual([2, 2, 1, 1]);
    const adjusted = adjustBatch(selection, classes, DEFAULT_TRANSFORM_DELTAS, { fontSizeFactor: 0.5 });
    expect(adjusted.map((c) => c.id)).toEqual(['t1', 't2']);
    expect(adjusted.map((c) => c.textStyle?.fontSize)).toEqual([4, 4]);
    expect((adjusted[0] as unknown as { textRuns: { fontSize: number }[] }).textRuns[0].fontSize).toBe(30);
  });

  it.each([
    ['250 beyond the slider', '250', true, 250],
    ['-250 held at the minimum', '-250', true, -100],
    ['not a number keeps the value', 'abc', true, 5],
    ['a capped field', '250', false, 100],
  ])('typed %s', (_name, text, beyondMax, want) => {
    expect(typedBatchValue(text, 5, -100, 100, beyondMax)).toBe(want);
  });

  it('fingerprints follow the look and are cached per record', () => {
    const a = clip('a', at(1));
    expect(batchFingerprint(a)).toBe(batchFingerprint(a));
    expect(batchFingerprint(clip('a', at(2)))).not.toBe(batchFingerprint(a));
  });
});
