// Text drawn in groups by its character chunks: a chunk is a range of the text moved, turned,
// scaled or animated on its own. Outside a chunk's own pass the chunk sits at its placement; in
// the pass of one animated chunk only that chunk shows, carrying its motion.
import { fixed } from './hash.ts';
import { el, type CssProperties, type PaintChild } from './markup.ts';

export interface ChunkPlacement {
  readonly id: string;
  readonly startOffset: number;
  readonly endOffset: number;
  readonly x: number;
  readonly y: number;
  readonly scale: number;
  readonly rotation: number;
  readonly flow: 'gap' | 'close';
}

export interface ChunkGroup {
  readonly text: string;
  readonly start: number;
  readonly end: number;
  /** The chunk the group belongs to; none for text outside every chunk. */
  readonly chunkId?: string;
}

/** The text cut at every chunk boundary, with consecutive pieces of one chunk kept together. */
export function chunkGroups(text: string, chunks: readonly ChunkPlacement[]): ChunkGroup[] {
  const cuts = new Set<number>([0, text.length]);
  for (const chunk of chunks) {
    cuts.add(Math.min(text.length, Math.max(0, chunk.startOffset)));
    cuts.add(Math.min(text.length, Math.max(0, chunk.endOffset)));
  }
  const sorted = [...cuts].sort((a, b) => a - b);
  const groups: ChunkGroup[] = [];
  for (let index = 1; index < sorted.length; index += 1) {
    const start = sorted[index - 1];
    const end = sorted[index];
    if (end <= start) continue;
    const chunk = chunks.find((entry) => entry.startOffset <= start && end <= entry.endOffset);
    const last = groups[groups.length - 1];
    if (last && chunk && last.chunkId === chunk.id) groups[groups.length - 1] = { ...last, text: last.text + text.slice(start, end), end };
    else groups.push({ text: text.slice(start, end), start, end, ...(chunk ? { chunkId: chunk.id } : {}) });
  }
  return groups;
}

/** Where a chunk sits: an inline block turned about its centre, moved, turned and scaled when not neutral. */
export function chunkPlacementStyle(chunk: ChunkPlacement, previewScale: number): CssProperties {
  const k = previewScale > 0 ? previewScale : 1;
  const parts: string[] = [];
  if (chunk.x !== 0 || chunk.y !== 0) parts.push(`translate(${fixed(chunk.x * k, 3)}px, ${fixed(chunk.y * k, 3)}px)`);
  if (chunk.rotation !== 0) parts.push(`rotate(${fixed(chunk.rotation, 3)}deg)`);
  if (chunk.scale !== 1) parts.push(`scale(${fixed(chunk.scale, 4)})`);
  return {
    display: 'inline-block',
    'white-space': 'pre',
    'transform-origin': '50% 50%',
    ...(parts.length ? { transform: parts.join(' ') } : {}),
    ...(chunk.flow === 'close' ? { position: 'absolute' } : {}),
  };
}

export interface ChunkMotionState {
  readonly transform?: string;
  readonly opacity?: number;
  readonly filter?: string;
}

export interface ChunkPass {
  readonly chunkId: string;
  readonly motion: ChunkMotionState;
}

export interface ChunkSpansInput {
  readonly groups: readonly ChunkGroup[];
  readonly chunks: readonly ChunkPlacement[];
  readonly previewScale: number;
  /** Draws the characters of a group (runs, per-character paint); plain text when absent. */
  readonly renderItem?: (group: ChunkGroup) => readonly PaintChild[];
  /** The fill layer's style, merged under a chunk's placement so a moved chunk keeps its paint. */
  readonly fillStyle?: CssProperties;
  /** Chunks drawn in passes of their own, hidden in the base pass. */
  readonly hiddenInBase?: ReadonlySet<string>;
  readonly pass?: ChunkPass;
}

export function ChunkSpans(input: ChunkSpansInput): PaintChild[] {
  const byId = new Map(input.chunks.map((chunk) => [chunk.id, chunk]));
  const render = input.renderItem ?? ((group: ChunkGroup) => [group.text]);
  return input.groups.flatMap((group): PaintChild[] => {
    const chunk = group.chunkId ? byId.get(group.chunkId) : undefined;
    const inPass = input.pass !== undefined;
    if (!chunk) return inPass ? [el('span', {}, render(group), { visibility: 'hidden' })] : [...render(group)];
    const placement = chunkPlacementStyle(chunk, input.previewScale);
    if (inPass && input.pass!.chunkId !== chunk.id) return [el('span', { 'data-text-chunk-id': chunk.id }, render(group), { ...placement, visibility: 'hidden' })];
    if (inPass) {
      const motion = input.pass!.motion;
      const transform = [placement.transform, motion.transform].filter((part) => part && part !== 'none').join(' ');
      return [
        el('span', { 'data-text-chunk-id': chunk.id }, render(group), {
          ...input.fillStyle,
          ...placement,
          ...(transform ? { transform } : {}),
          ...(motion.opacity !== undefined && motion.opacity < 1 ? { opacity: motion.opacity } : {}),
          ...(motion.filter ? { filter: motion.filter } : {}),
        }),
      ];
    }
    const hidden = input.hiddenInBase?.has(chunk.id) ? { visibility: 'hidden' } : {};
    return [el('span', { 'data-text-chunk-id': chunk.id }, render(group), { ...input.fillStyle, ...placement, ...hidden })];
  });
}
