// The chunk tool's model: picking characters with the lasso, the bars' placement, turning a dragged
// chunk box back into the chunk's own offset, scale and rotation, and the chunk edits on a clip.
// Chunk records and their list operations are the title model's; this file only puts them together.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { clipRangeText } from '../../../../../project/ui/model/text/textRuns.ts';
import { normalizeTextChunks, type TextChunk, type TextChunkMotion } from '../../../../../project/ui/model/text/textChunks.ts';
import { addTextChunk, codeUnitsAt, removeTextChunk, rotateVector, updateTextChunk } from '../../../model/textChunkEdits.ts';
import type { TextRange } from '../../../model/textRunEdits.ts';

/** A rectangle in canvas design units. */
export interface CanvasRect {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

/** A chunk's box on the canvas: its unrotated rectangle and the rotation it is shown at. */
export interface ChunkBox extends CanvasRect {
  readonly rotation: number;
}

/** One character of the rendered text and the box it takes on the canvas. */
export interface CharacterBox extends CanvasRect {
  readonly startOffset: number;
  readonly endOffset: number;
}

export interface Point {
  readonly x: number;
  readonly y: number;
}

/** The squared distance from a point to a rectangle, 0 inside it. */
export function squaredDistance(rect: CanvasRect, point: Point): number {
  const dx = Math.max(rect.x - point.x, 0, point.x - (rect.x + rect.width));
  const dy = Math.max(rect.y - point.y, 0, point.y - (rect.y + rect.height));
  return dx * dx + dy * dy;
}

/** The index of the character box nearest the point (the first of equals), or -1 without boxes. */
export function nearestCharacter(boxes: readonly CharacterBox[], point: Point): number {
  let best = -1;
  let bestDistance = Infinity;
  boxes.forEach((box, index) => {
    const distance = squaredDistance(box, point);
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  });
  return best;
}

/** The range from one picked character to another, both included; the end covers a surrogate pair whole. */
export function lassoRange(text: string, firstOffset: number, currentOffset: number): TextRange {
  const start = Math.min(firstOffset, currentOffset);
  const last = Math.max(firstOffset, currentOffset);
  return { startOffset: start, endOffset: Math.min(text.length, last + codeUnitsAt(text, last)) };
}

/** The box around every character box inside the range, or none. */
export function rangeBounds(boxes: readonly CharacterBox[], range: TextRange): CanvasRect | undefined {
  const inside = boxes.filter((box) => box.startOffset >= range.startOffset && box.endOffset <= range.endOffset);
  if (inside.length === 0) return undefined;
  const left = Math.min(...inside.map((box) => box.x));
  const top = Math.min(...inside.map((box) => box.y));
  const right = Math.max(...inside.map((box) => box.x + box.width));
  const bottom = Math.max(...inside.map((box) => box.y + box.height));
  return { x: left, y: top, width: right - left, height: bottom - top };
}

/** Where a bar sits beside a box: its centre x, the box edge it hangs from, and whether it is above. */
export interface BarPlacement {
  readonly x: number;
  readonly y: number;
  readonly above: boolean;
  /** Screen pixels between the bar and the box. */
  readonly gap: number;
}

/** The lasso bar: centred under the range, above it when the range ends in the lowest 18 % of the canvas. */
export function lassoBarPlacement(range: CanvasRect, canvasHeight: number): BarPlacement {
  const bottom = range.y + range.height;
  const above = bottom > canvasHeight * 0.82;
  return { x: range.x + range.width / 2, y: above ? range.y : bottom, above, gap: 10 };
}

/** The chunk bar: above the chunk, 34 px off, unless its top is in the highest 12 % of the canvas; then 14 px under it. */
export function chunkBarPlacement(box: CanvasRect, canvasHeight: number): BarPlacement {
  const above = box.y > canvasHeight * 0.12;
  return above ? { x: box.x + box.width / 2, y: box.y, above, gap: 34 } : { x: box.x + box.width / 2, y: box.y + box.height, above, gap: 14 };
}

/** The upright rectangle around a box turned about its centre. */
export function turnedBounds(box: ChunkBox): CanvasRect {
  const radians = (box.rotation * Math.PI) / 180;
  const cos = Math.abs(Math.cos(radians));
  const sin = Math.abs(Math.sin(radians));
  const width = box.width * cos + box.height * sin;
  const height = box.width * sin + box.height * cos;
  return { x: box.x + box.width / 2 - width / 2, y: box.y + box.height / 2 - height / 2, width, height };
}

/** The card's transform as the chunk box needs it. */
export interface CardPose {
  readonly scale: number;
  readonly rotation: number;
}

const oneDecimal = (value: number): number => {
  const rounded = Math.round(value * 10) / 10;
  return Object.is(rounded, -0) ? 0 : rounded;
};

/**
 * A chunk offset from a move of its box on the canvas (design units): the move is carried into card
 * space by dividing out the card's scale and turning back its rotation, then added to the old offset;
 * both rounded to one decimal.
 */
export function chunkOffsetAfterMove(chunk: Pick<TextChunk, 'x' | 'y'>, move: Point, card: CardPose): Point {
  const scale = Math.abs(card.scale) > 0.0001 ? card.scale : 1;
  const local = rotateVector(move.x / scale, move.y / scale, -card.rotation);
  return { x: oneDecimal(chunk.x + local.x), y: oneDecimal(chunk.y + local.y) };
}

/** The chunk's own rotation for a box shown at an angle on the canvas: the card's rotation taken out. */
export function chunkRotationFromBox(boxRotation: number, card: CardPose): number {
  return oneDecimal(boxRotation - card.rotation);
}

/** What a transform gesture on a chunk box did: the box centre's move, its scale and its rotation. */
export interface ChunkBoxChange {
  readonly move: Point;
  readonly scale: number;
  readonly boxRotation: number;
}

/** The chunk's keys after a transform gesture on its box. */
export function chunkPatchFromBox(chunk: TextChunk, change: ChunkBoxChange, card: CardPose): Pick<TextChunk, 'x' | 'y' | 'scale' | 'rotation'> {
  const offset = chunkOffsetAfterMove(chunk, change.move, card);
  const scale = Math.min(10, Math.max(0.1, Math.round(change.scale * 10000) / 10000));
  return { ...offset, scale, rotation: chunkRotationFromBox(change.boxRotation, card) };
}

/** The chunk box as a gesture has it while dragging: moved, scaled about its centre, turned. */
export function changedChunkBox(box: ChunkBox, startScale: number, change: ChunkBoxChange): ChunkBox {
  const ratio = startScale !== 0 ? change.scale / startScale : 1;
  const width = box.width * ratio;
  const height = box.height * ratio;
  const centreX = box.x + box.width / 2 + change.move.x;
  const centreY = box.y + box.height / 2 + change.move.y;
  return { x: centreX - width / 2, y: centreY - height / 2, width, height, rotation: change.boxRotation };
}

/** The chunks of a clip's text. */
export function clipChunks(clip: Clip): readonly TextChunk[] {
  return normalizeTextChunks(clipRangeText(clip), clip.textChunks);
}

function withChunks<T extends Clip>(clip: T, chunks: readonly TextChunk[] | undefined): T {
  const { textChunks: _old, ...rest } = clip;
  return (chunks && chunks.length > 0 ? { ...rest, textChunks: chunks } : rest) as T;
}

/** The clip with a new chunk over the range (replacing chunks it overlaps), and the new chunk's id; none for an empty range. */
export function withNewChunk<T extends Clip>(clip: T, range: TextRange, id?: string): { readonly clip: T; readonly id: string } | undefined {
  const added = addTextChunk(clipRangeText(clip), clip.textChunks, range, id);
  return added ? { clip: withChunks(clip, added.chunks), id: added.id } : undefined;
}

/** The clip with one chunk's keys replaced. */
export function withChunkPatch<T extends Clip>(clip: T, id: string, patch: Partial<TextChunk>): T {
  return withChunks(clip, normalizeTextChunks(clipRangeText(clip), updateTextChunk(clipChunks(clip), id, patch)));
}

/** The clip with one chunk's motion set, or taken away with none. */
export function withChunkMotion<T extends Clip>(clip: T, id: string, motion: TextChunkMotion | undefined): T {
  const chunks = clipChunks(clip).map((chunk): TextChunk => {
    if (chunk.id !== id) return chunk;
    const { motion: _old, ...rest } = chunk;
    return motion ? { motion, ...rest } : rest;
  });
  return withChunks(clip, normalizeTextChunks(clipRangeText(clip), chunks));
}

/** The clip without one chunk: its characters go back into the line. */
export function withoutChunk<T extends Clip>(clip: T, id: string): T {
  return withChunks(clip, removeTextChunk(clipChunks(clip), id));
}

/** A chunk's characters. */
export function chunkText(clip: Clip, chunk: Pick<TextChunk, 'startOffset' | 'endOffset'>): string {
  return clipRangeText(clip).slice(chunk.startOffset, chunk.endOffset);
}
