// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { walk } from '../textPaint/markup.ts';
import { textOverlayElement } from './textCardRenderer.ts';
import { attachTextSelection, offsetAtPoint, selectionBetween, type CharBox } from './textSelection.ts';

// Two rows of 20-pixel characters: "ab" on top (offsets 0, 1), then "c😀" below (offsets 3, 4; the
// emoji is two UTF-16 units), as a title broken after "ab\n".
const boxes: CharBox[] = [
  { offset: 0, text: 'a', left: 0, right: 20, top: 0, bottom: 30 },
  { offset: 1, text: 'b', left: 20, right: 40, top: 0.2, bottom: 30 },
  { offset: 3, text: 'c', left: 0, right: 20, top: 40, bottom: 70 },
  { offset: 4, text: '😀', left: 20, right: 40, top: 40, bottom: 70 },
];

describe('where a point falls in a drawn title', () => {
  it.each([
    ['before the first character of a row', -5, 10, 0],
    ['the left half of a character', 25, 10, 1],
    ['the right half of a character', 35, 10, 2],
    ['past the end of a row', 90, 10, 2],
    ['between rows, nearer the lower one', 10, 37, 3],
    ['below everything, in the right half of a two-unit character', 35, 200, 6],
  ])('%s', (_name, x, y, want) => {
    expect(offsetAtPoint(boxes, x, y)).toBe(want);
  });

  it('selects nothing for an empty range and clamps to the text', () => {
    expect(selectionBetween('c', 'abcdef', 4, 4)).toBeNull();
    expect(selectionBetween('c', 'abcdef', 9, 3)).toEqual({ clipId: 'c', startOffset: 3, endOffset: 6, text: 'def' });
    expect(offsetAtPoint([], 0, 0)).toBeUndefined();
  });
});

describe('selecting in a drawn title', () => {
  function drawn(): HTMLElement {
    const root = document.createElement('div');
    root.innerHTML = '<span class="subtitle-text-fill"><span data-text-offset="0">a</span><span data-text-offset="1">b</span><span data-text-offset="2">c</span></span>';
    root.querySelectorAll<HTMLElement>('[data-text-offset]').forEach((char, index) => {
      char.getBoundingClientRect = () => ({ left: index * 20, right: index * 20 + 20, top: 0, bottom: 30, width: 20, height: 30, x: index * 20, y: 0 }) as DOMRect;
    });
    document.body.append(root);
    return root;
  }
  const pointer = (type: string, x: number) => new PointerEvent(type, { button: 0, clientX: x, clientY: 10, bubbles: true });

  it('reports the range between press and release, and opens the text on a double click when it can be edited', () => {
    const root = drawn();
    const onTextSelectionChange = vi.fn();
    const onEditText = vi.fn();
    const stop = attachTextSelection(root, () => ({ clipId: 'clip_1', text: 'abc', onTextSelectionChange, onEditText }));
    root.dispatchEvent(pointer('pointerdown', 25));
    root.dispatchEvent(pointer('pointerup', 55));
    expect(onTextSelectionChange).toHaveBeenLastCalledWith({ clipId: 'clip_1', startOffset: 1, endOffset: 3, text: 'bc' });
    root.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(onEditText).toHaveBeenCalledTimes(1);
    stop();
    root.dispatchEvent(pointer('pointerdown', 5));
    root.dispatchEvent(pointer('pointerup', 55));
    expect(onTextSelectionChange).toHaveBeenCalledTimes(1);
  });

  it('reports the page selection on a double click when nothing edits the text', () => {
    const root = drawn();
    const onTextSelectionChange = vi.fn();
    attachTextSelection(root, () => ({ clipId: 'clip_1', text: 'abc', onTextSelectionChange }));
    const range = document.createRange();
    range.setStart(root.querySelector('[data-text-offset="1"]')!.firstChild!, 0);
    range.setEnd(root.querySelector('[data-text-offset="2"]')!.firstChild!, 1);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    root.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(onTextSelectionChange).toHaveBeenLastCalledWith({ clipId: 'clip_1', startOffset: 1, endOffset: 3, text: 'bc' });
  });

  it('draws an editable title character by character and marks the selected characters of its fill', () => {
    const clip = { id: 'clip_1', assetId: '', trackId: 'v2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 't', text: 'abc' } as unknown as Clip;
    const root = textOverlayElement({
      canvasSize: { width: 1920, height: 1080 },
      clip,
      fps: 30,
      playheadFrame: 0,
      previewScale: 0.5,
      style: { strokes: [{ id: 's1', enabled: true, color: '#000000', width: 4, opacity: 1, order: 0 }], shadows: [] },
      text: 'abc',
      selection: { startOffset: 1, endOffset: 3 },
      onTextSelectionChange: () => undefined,
      gpu: { profileBevel: false, extrusion: false },
    });
    const selected = (key: string) =>
      [...walk([...walk(root)].find((node) => node.key === key)!)]
        .filter((node) => String(node.attrs?.class).includes(' selected'))
        .map((node) => node.attrs?.['data-text-offset']);
    expect(selected('fill')).toEqual([1, 2]);
    expect(selected('stroke:s1')).toEqual([]);
  });
});
