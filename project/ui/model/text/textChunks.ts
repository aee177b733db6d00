// Character chunks: ranges of a clip text that move, turn, scale or animate on their own. Offsets
// count UTF-16 code units of the clip text. Stored chunks are read through `normalizeTextChunks`
// wherever they are used; the chunk operations live with the title model.
import { isRecord } from '../records.ts';
import { plainValue } from './coerce.ts';
import {
  normalizeEnterAnimation,
  normalizeExitAnimation,
  normalizeLoopAnimation,
  type TextEnterAnimation,
  type TextExitAnimation,
  type TextLoopAnimation,
} from './textAnimation.ts';

type WithoutUnits<T> = Omit<T, 'unit' | 'stagger' | 'order'>;

/** A chunk's own animations: the keys it was given, without unit settings. */
export interface TextChunkMotion {
  readonly enterAnimation?: WithoutUnits<TextEnterAnimation>;
  readonly exitAnimation?: WithoutUnits<TextExitAnimation>;
  readonly loopAnimation?: WithoutUnits<TextLoopAnimation>;
}

export type TextChunkFlow = 'gap' | 'close';

export interface TextChunk {
  readonly motion?: TextChunkMotion;
  readonly id: string;
  readonly startOffset: number;
  readonly endOffset: number;
  /** Offset of the chunk from its place in the line, in design pixels. */
  readonly x: number;
  readonly y: number;
  readonly scale: number;
  readonly rotation: number;
  readonly flow: TextChunkFlow;
}

function withoutUnits<T extends object>(record: T): WithoutUnits<T> {
  const { unit: _unit, stagger: _stagger, order: _order, ...rest } = record as T & { unit?: unknown; stagger?: unknown; order?: unknown };
  return rest;
}

/** A chunk's motion: only the animations given, each normalised and without units; typing and light-wipe enters fade in. */
export function normalizeChunkMotion(input: unknown): TextChunkMotion {
  const stored = isRecord(input) ? input : {};
  const motion: { -readonly [K in keyof TextChunkMotion]: TextChunkMotion[K] } = {};
  if (stored.enterAnimation !== undefined) {
    const enter = withoutUnits(normalizeEnterAnimation(stored.enterAnimation));
    motion.enterAnimation = enter.type === 'typewriter' || enter.type === 'lightWipeIn' ? { ...enter, type: 'fadeIn' } : enter;
  }
  if (stored.exitAnimation !== undefined) motion.exitAnimation = withoutUnits(normalizeExitAnimation(stored.exitAnimation));
  if (stored.loopAnimation !== undefined) motion.loopAnimation = withoutUnits(normalizeLoopAnimation(stored.loopAnimation));
  return motion;
}

/** The motion a chunk gets when the user first animates it: a 0.4 s pop-in. */
export function defaultChunkMotion(): TextChunkMotion {
  return normalizeChunkMotion({ enterAnimation: { enabled: true, type: 'popIn', duration: 0.4 } });
}

function finiteValue(value: unknown, fallback: number): number {
  const number = plainValue(value);
  return Number.isFinite(number) ? number : fallback;
}

function offsetIn(value: unknown, fallback: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, Math.round(finiteValue(value, fallback))));
}

/** Chunks inside the text, none overlapping another kept before it, sorted by start. */
export function normalizeTextChunks(text: string, chunks: unknown): readonly TextChunk[] {
  const length = typeof text === 'string' ? text.length : 0;
  if (length === 0 || !Array.isArray(chunks)) return [];
  const kept: TextChunk[] = [];
  chunks.forEach((entry: unknown, index) => {
    if (!isRecord(entry)) return;
    const startOffset = offsetIn(entry.startOffset, 0, 0, length);
    const endOffset = offsetIn(entry.endOffset, startOffset, startOffset, length);
    if (endOffset <= startOffset) return;
    if (kept.some((chunk) => chunk.startOffset < endOffset && startOffset < chunk.endOffset)) return;
    kept.push({
      ...(isRecord(entry.motion) ? { motion: normalizeChunkMotion(entry.motion) } : {}),
      id: typeof entry.id === 'string' && entry.id !== '' ? entry.id : `chunk_${index + 1}`,
      startOffset,
      endOffset,
      x: finiteValue(entry.x, 0),
      y: finiteValue(entry.y, 0),
      scale: Math.min(10, Math.max(0.1, finiteValue(entry.scale, 1))),
      rotation: finiteValue(entry.rotation, 0),
      flow: entry.flow === 'close' ? 'close' : 'gap',
    });
  });
  return kept.sort((a, b) => a.startOffset - b.startOffset);
}
