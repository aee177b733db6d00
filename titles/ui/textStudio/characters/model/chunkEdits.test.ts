import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import {
  chunkBarPlacement,
  chunkPatchFromBox,
  clipChunks,
  lassoBarPlacement,
  lassoRange,
  nearestCharacter,
  turnedBounds,
  withChunkMotion,
  withNewChunk,
  withoutChunk,
  type CharacterBox,
} from './chunkEdits.ts';
import { titleClip } from '../testing/titleClip.ts';
import { chunkMotionNumber, chunkSlotChoice, chunkTimings, defaultChunkMotion, withChunkSlotType, withChunkTiming } from './chunkMotion.ts';

const clip = (text: string, textChunks?: unknown): Clip => titleClip(text, { textChunks });

const chunk = (id: string, startOffset: number, endOffset: number, extra: Record<string, unknown> = {}) => ({
  id,
  startOffset,
  endOffset,
  x: 0,
  y: 0,
  scale: 1,
  rotation: 0,
  flow: 'gap',
  ...extra,
});

describe('lasso', () => {
  // Three characters on one line, 100 units wide each, from x 100.
  const boxes: CharacterBox[] = [0, 1, 2].map((index) => ({ startOffset: index, endOffset: index + 1, x: 100 + index * 100, y: 100, width: 100, height: 120 }));

  it.each([
    { name: 'inside a box', point: { x: 250, y: 150 }, want: 1 },
    { name: 'left of the line', point: { x: 0, y: 160 }, want: 0 },
    { name: 'below the last character', point: { x: 390, y: 600 }, want: 2 },
    { name: 'above, nearer the middle', point: { x: 240, y: 0 }, want: 1 },
  ])('picks the nearest character: $name', ({ point, want }) => {
    expect(nearestCharacter(boxes, point)).toBe(want);
  });

  it('a range runs from the first to the current character either way and covers a surrogate pair whole', () => {
    expect(lassoRange('ab😀c', 3, 0)).toEqual({ startOffset: 0, endOffset: 4 });
    expect(lassoRange('ab😀c', 2, 2)).toEqual({ startOffset: 2, endOffset: 4 });
    expect(lassoRange('ab😀c', 1, 4)).toEqual({ startOffset: 1, endOffset: 5 });
  });

  it('making a chunk over an existing one replaces it and keeps chunks it does not touch', () => {
    const before = clip('一二三四五六', [chunk('old', 1, 3, { x: 20 }), chunk('far', 5, 6)]);
    const made = withNewChunk(before, { startOffset: 2, endOffset: 4 }, 'new')!;
    expect(made.id).toBe('new');
    expect(clipChunks(made.clip)).toEqual([chunk('new', 2, 4), chunk('far', 5, 6)]);
    expect(withNewChunk(before, { startOffset: 3, endOffset: 3 })).toBeUndefined();
    expect('textChunks' in withoutChunk(withoutChunk(made.clip, 'new'), 'far')).toBe(false);
  });

  it.each([
    { name: 'under a range high on the canvas', rect: { x: 100, y: 200, width: 200, height: 100 }, want: { x: 200, y: 300, above: false } },
    { name: 'above a range ending low on the canvas', rect: { x: 100, y: 850, width: 200, height: 100 }, want: { x: 200, y: 850, above: true } },
  ])('the lasso bar sits $name', ({ rect, want }) => {
    expect(lassoBarPlacement(rect, 1080)).toMatchObject(want);
  });

  it('a turned chunk box is placed by the upright rectangle around it', () => {
    const bounds = turnedBounds({ x: 100, y: 200, width: 200, height: 100, rotation: 90 });
    expect(bounds.x).toBeCloseTo(150);
    expect(bounds.y).toBeCloseTo(150);
    expect(bounds.width).toBeCloseTo(100);
    expect(bounds.height).toBeCloseTo(200);
  });

  it.each([
    { name: 'above a chunk lower than the top 12 %', rect: { x: 0, y: 200, width: 100, height: 50 }, want: { y: 200, above: true, gap: 34 } },
    { name: 'under a chunk at the top', rect: { x: 0, y: 100, width: 100, height: 50 }, want: { y: 150, above: false, gap: 14 } },
  ])('the chunk bar sits $name', ({ rect, want }) => {
    expect(chunkBarPlacement(rect, 1080)).toMatchObject(want);
  });
});

describe('a chunk box moved, scaled and turned on the canvas', () => {
  it.each([
    {
      name: 'plain card',
      card: { scale: 1, rotation: 0 },
      change: { move: { x: 30, y: -12.34 }, scale: 1, boxRotation: 0 },
      want: { x: 40, y: -7.3, scale: 1, rotation: 0 },
    },
    {
      name: 'card at scale 2',
      card: { scale: 2, rotation: 0 },
      change: { move: { x: 30, y: 10 }, scale: 1.5, boxRotation: 0 },
      want: { x: 25, y: 10, scale: 1.5, rotation: 0 },
    },
    {
      name: 'card turned 90°',
      card: { scale: 1, rotation: 90 },
      change: { move: { x: 0, y: 20 }, scale: 1, boxRotation: 90 },
      want: { x: 30, y: 5, scale: 1, rotation: 0 },
    },
    {
      name: 'card turned 30° at scale 0.5',
      card: { scale: 0.5, rotation: 30 },
      change: { move: { x: 10, y: 0 }, scale: 20, boxRotation: 45.04 },
      want: { x: 27.3, y: -5, scale: 10, rotation: 15 },
    },
  ])('$name', ({ card, change, want }) => {
    // The chunk starts at offset (10, 5).
    const start = chunk('k', 0, 1, { x: 10, y: 5 }) as never;
    expect(chunkPatchFromBox(start, change, card)).toEqual(want);
  });
});

describe('chunk motion', () => {
  it.each([
    { typed: '1.234', old: 0.4, want: 1.23 },
    { typed: '9', old: 0.4, want: 5 },
    { typed: '0', old: 0.4, want: 0.1 },
    { typed: 'abc', old: 0.4, want: 0.4 },
    { typed: '', old: 0.7, want: 0.7 },
  ])('"$typed" in a 0.1..5 field gives $want', ({ typed, old, want }) => {
    expect(chunkMotionNumber(typed, old, 0.1, 5)).toBe(want);
  });

  it('own motion starts as a 0.4 s pop-in; menus switch slots on and off; following the card removes it', () => {
    const own = withChunkMotion(clip('一二三', [chunk('k', 0, 2)]), 'k', defaultChunkMotion());
    const motion = clipChunks(own)[0].motion!;
    expect(chunkSlotChoice(motion, 'enter')).toBe('popIn');
    expect(chunkTimings(motion)).toEqual({ enterDuration: 0.4, enterDelay: 0, exitDuration: 0.3 });
    const exiting = withChunkSlotType(withChunkTiming(motion, 'exit', 'duration', 1.5), 'exit', 'spinOut');
    expect(exiting.exitAnimation).toMatchObject({ enabled: true, type: 'spinOut', duration: 1.5 });
    const still = withChunkSlotType(exiting, 'enter', '');
    expect(still.enterAnimation).toMatchObject({ enabled: false, type: 'popIn' });
    expect(chunkSlotChoice(still, 'enter')).toBe('');
    expect(withChunkSlotType(still, 'hold', 'float').loopAnimation).not.toHaveProperty('unit');
    expect(clipChunks(withChunkMotion(own, 'k', undefined))[0]).not.toHaveProperty('motion');
  });
});
