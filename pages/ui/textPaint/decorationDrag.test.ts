// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { normalizeTextDecorations, type TextDecoration } from '../../../project/ui/model/text/callout.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { DecorationHandles } from './decorationHandles.ts';
import { DRAGGING_CLASS, attachDecorationDrag } from './decorationDrag.ts';
import type { DecorationContext } from './decorations.ts';
import { toMarkup } from './markup.ts';

const ctx: DecorationContext = {
  canvas: { width: 1100, height: 600 },
  style: normalizeTextStyle({}) as unknown as DecorationContext['style'],
  text: 'Hi',
  transform: { xPercent: 0, yPercent: 0, scale: 1, rotation: 0, opacity: 1 },
};

function setUp(entry: Record<string, unknown>) {
  const decoration: TextDecoration = normalizeTextDecorations([
    { id: 'd', kind: 'arrow', bend: 0, start: { target: 'canvas', x: 100, y: 300 }, end: { target: 'canvas', x: 500, y: 300 }, ...entry },
  ])![0];
  document.body.innerHTML = toMarkup(DecorationHandles(decoration, ctx));
  const svg = document.querySelector('svg') as unknown as SVGSVGElement;
  svg.getBoundingClientRect = () => ({ left: 0, top: 0, width: 1100, height: 600 }) as DOMRect;
  const onPreview = vi.fn();
  const onCommit = vi.fn();
  const detach = attachDecorationDrag(svg, { decoration: () => decoration, context: () => ctx, onPreview, onCommit });
  const fire = (type: string, selector: string, x: number, y: number, extra: Record<string, unknown> = {}) => {
    const target = (selector ? svg.querySelector(selector) : svg) as Element;
    target.dispatchEvent(new PointerEvent(type, { bubbles: true, clientX: x, clientY: y, pointerId: 1, ...extra }));
  };
  return { decoration, onPreview, onCommit, detach, fire, svg };
}

let detachLast: (() => void) | undefined;
afterEach(() => detachLast?.());

describe('dragging decoration handles', () => {
  it('previews while dragging and commits the moved decoration once on release', () => {
    const run = setUp({});
    detachLast = run.detach;
    run.fire('pointerdown', '[data-handle="move"]', 300, 270);
    expect(document.body.classList.contains(DRAGGING_CLASS)).toBe(true);
    run.fire('pointermove', '', 320, 250);
    expect(run.onPreview).toHaveBeenCalledTimes(1);
    run.fire('pointerup', '', 320, 250);
    expect(run.onCommit).toHaveBeenCalledTimes(1);
    expect(run.onCommit.mock.calls[0][0].start).toMatchObject({ x: 120, y: 280 });
    expect(document.body.classList.contains(DRAGGING_CLASS)).toBe(false);
  });

  it('snaps the rotation to 15° with Shift and commits nothing for a drag that changed nothing', () => {
    const run = setUp({});
    detachLast = run.detach;
    run.fire('pointerdown', '[data-handle="rotate"] circle', 300, 70);
    run.fire('pointermove', '', 340, 80, { shiftKey: true });
    expect(run.onPreview.mock.calls.at(-1)![0].rotation % 15).toBe(0);
    run.fire('pointerup', '', 340, 80);
    expect(run.onCommit).toHaveBeenCalledTimes(1);
    run.fire('pointerdown', '[data-handle="start"]', 100, 300);
    run.fire('pointerup', '', 100, 300);
    expect(run.onCommit).toHaveBeenCalledTimes(1);
  });

  it('ends the drag without committing on Escape, before other key handlers see it', () => {
    const run = setUp({});
    detachLast = run.detach;
    const later = vi.fn();
    document.addEventListener('keydown', later);
    run.fire('pointerdown', '[data-handle="end"]', 500, 300);
    run.fire('pointermove', '', 560, 300);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(later).not.toHaveBeenCalled();
    run.fire('pointerup', '', 560, 300);
    expect(run.onCommit).not.toHaveBeenCalled();
    expect(run.onPreview.mock.calls.at(-1)![0]).toBe(run.decoration);
    document.removeEventListener('keydown', later);
  });

  it('resets the rotation on a double click of the rotation handle', () => {
    const run = setUp({ rotation: 40 });
    detachLast = run.detach;
    run.svg.querySelector('[data-handle="rotate"] circle')!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(run.onCommit).toHaveBeenCalledWith(expect.objectContaining({ rotation: 0 }));
  });
});
