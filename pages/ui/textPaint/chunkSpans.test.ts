import { describe, expect, it } from 'vitest';
import { ChunkSpans, chunkGroups, chunkPlacementStyle, type ChunkPlacement } from './chunkSpans.ts';
import { toMarkup } from './markup.ts';

const chunk = (extra: Partial<ChunkPlacement>): ChunkPlacement => ({ id: 'c', startOffset: 2, endOffset: 4, x: 0, y: 0, scale: 1, rotation: 0, flow: 'gap', ...extra });

describe('chunk spans', () => {
  it('groups the text by chunks', () => {
    expect(chunkGroups('abcdef', [chunk({})])).toEqual([
      { text: 'ab', start: 0, end: 2 },
      { text: 'cd', start: 2, end: 4, chunkId: 'c' },
      { text: 'ef', start: 4, end: 6 },
    ]);
    expect(chunkGroups('abc', [])).toEqual([{ text: 'abc', start: 0, end: 3 }]);
  });

  it('places a chunk by its offset times the preview scale, its turn and scale, only when not neutral', () => {
    expect(chunkPlacementStyle(chunk({ x: 10, y: -3, rotation: 15, scale: 1.5, flow: 'close' }), 0.5)).toMatchObject({
      transform: 'translate(5px, -1.5px) rotate(15deg) scale(1.5)',
      position: 'absolute',
    });
    expect(chunkPlacementStyle(chunk({}), 0.5).transform).toBeUndefined();
  });

  it('hides animated chunks in the base pass and shows only the passing chunk with its motion', () => {
    const chunks = [chunk({ x: 4 })];
    const groups = chunkGroups('abcdef', chunks);
    const base = ChunkSpans({ groups, chunks, previewScale: 1, hiddenInBase: new Set(['c']), fillStyle: { color: 'red' } })
      .map(toMarkup)
      .join('');
    expect(base).toBe(
      'ab<span data-text-chunk-id="c" style="color: red; display: inline-block; white-space: pre; transform-origin: 50% 50%; transform: translate(4px, 0px); visibility: hidden">cd</span>ef',
    );
    const pass = ChunkSpans({ groups, chunks, previewScale: 1, pass: { chunkId: 'c', motion: { transform: 'scale(2)', opacity: 0.5, filter: 'blur(2px)' } } }).map(
      toMarkup,
    );
    expect(pass[0]).toContain('visibility: hidden');
    expect(pass[1]).toContain('transform: translate(4px, 0px) scale(2); opacity: 0.5; filter: blur(2px)');
    expect(pass[2]).toContain('visibility: hidden');
  });
});
