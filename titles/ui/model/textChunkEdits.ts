// Operations on a title's character chunks and the geometry of dragging one on the canvas.
import { isRecord } from '../../../project/ui/model/records.ts';
import { normalizeTextChunks, type TextChunk } from '../../../project/ui/model/text/textChunks.ts';
import { textSelection } from './textRunEdits.ts';

let chunkCounter = 0;

function newChunkId(): string {
  chunkCounter += 1;
  return `chunk_${Date.now().toString(36)}_${chunkCounter}`;
}

/** The chunks with a new one over the selection (chunks it overlaps are removed); none for an empty selection. */
export function addTextChunk(
  text: string,
  chunks: unknown,
  selection: unknown,
  id: string = newChunkId(),
): { readonly chunks: readonly TextChunk[]; readonly id: string } | undefined {
  const range = textSelection(text, selection);
  if (!range) return undefined;
  const kept = normalizeTextChunks(text, chunks).filter((chunk) => chunk.endOffset <= range.startOffset || chunk.startOffset >= range.endOffset);
  const added: TextChunk = { id, startOffset: range.startOffset, endOffset: range.endOffset, x: 0, y: 0, scale: 1, rotation: 0, flow: 'gap' };
  return { chunks: normalizeTextChunks(text, [...kept, added]), id };
}

/** The list with the named chunk's keys replaced by the patch's. */
export function updateTextChunk(chunks: unknown, id: string, patch: Partial<TextChunk>): readonly TextChunk[] {
  if (!Array.isArray(chunks)) return [];
  return chunks.map((chunk: TextChunk) => (isRecord(chunk) && chunk.id === id ? { ...chunk, ...patch } : chunk));
}

/** The list without the named chunk; none when nothing is left. */
export function removeTextChunk(chunks: unknown, id: string): readonly TextChunk[] | undefined {
  if (!Array.isArray(chunks)) return undefined;
  const rest = chunks.filter((chunk: unknown) => !(isRecord(chunk) && chunk.id === id)) as TextChunk[];
  return rest.length === 0 ? undefined : rest;
}

export interface Vector {
  readonly x: number;
  readonly y: number;
}

export function rotateVector(x: number, y: number, degrees: number): Vector {
  const radians = (degrees * Math.PI) / 180;
  const cos = Math.cos(radians);
  const sin = Math.sin(radians);
  return { x: x * cos - y * sin, y: x * sin + y * cos };
}

/** A move in the chunk's own frame as seen on screen: turned by its rotation, then scaled. */
export function chunkToScreenDelta(vector: Vector, chunk: Pick<TextChunk, 'rotation' | 'scale'>): Vector {
  const turned = rotateVector(vector.x, vector.y, chunk.rotation);
  return { x: turned.x * chunk.scale, y: turned.y * chunk.scale };
}

/** A move on screen in the chunk's own frame: unscaled, then turned back. */
export function screenToChunkDelta(vector: Vector, chunk: Pick<TextChunk, 'rotation' | 'scale'>): Vector {
  const scale = Math.max(0.0001, chunk.scale);
  return rotateVector(vector.x / scale, vector.y / scale, -chunk.rotation);
}

export interface ScreenRect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

/** The chunk's unrotated rectangle in design pixels from its rotated bounding box on screen. */
export function chunkRectFromScreen(
  canvas: ScreenRect,
  designWidth: number,
  rect: ScreenRect,
  layoutWidth: number,
  layoutHeight: number,
  rotation: number,
): { readonly x: number; readonly y: number; readonly width: number; readonly height: number; readonly rotation: number } {
  const k = designWidth > 0 && canvas.width > 0 ? canvas.width / designWidth : 1;
  const centreX = (rect.left + rect.width / 2 - canvas.left) / k;
  const centreY = (rect.top + rect.height / 2 - canvas.top) / k;
  const boxWidth = rect.width / k;
  const boxHeight = rect.height / k;
  const aspect = layoutHeight === 0 ? 1 : layoutWidth / layoutHeight;
  const radians = (rotation * Math.PI) / 180;
  const cs = Math.abs(Math.cos(radians));
  const sn = Math.abs(Math.sin(radians));
  const height1 = boxWidth / Math.max(0.0001, aspect * cs + sn);
  const height2 = boxHeight / Math.max(0.0001, aspect * sn + cs);
  const height = (height1 + height2) / 2;
  const width = aspect * height;
  return { x: centreX - width / 2, y: centreY - height / 2, width, height, rotation };
}

/** 2 where a character outside the basic plane starts, else 1. */
export function codeUnitsAt(text: string, offset: number): number {
  const point = text.codePointAt(offset);
  return point !== undefined && point > 0xffff ? 2 : 1;
}
