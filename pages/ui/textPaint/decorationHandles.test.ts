import { describe, expect, it } from 'vitest';
import { normalizeTextDecorations, type TextDecoration } from '../../../project/ui/model/text/callout.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { DecorationHandles, bendFromControl, decorationHandleLayout, dragDecorationHandle, pointerToCanvas, rotationAfterDrag } from './decorationHandles.ts';
import type { DecorationContext } from './decorations.ts';
import { walk } from './markup.ts';

const decoration = (entry: Record<string, unknown>): TextDecoration => normalizeTextDecorations([{ id: 'd', ...entry }])![0];
const ctx: DecorationContext = {
  canvas: { width: 1100, height: 600 },
  style: normalizeTextStyle({}) as unknown as DecorationContext['style'],
  text: 'Hi',
  transform: { xPercent: 0, yPercent: 0, scale: 1, rotation: 0, opacity: 1 },
};
const arrow = decoration({ kind: 'arrow', bend: 0, start: { target: 'canvas', x: 100, y: 300 }, end: { target: 'canvas', x: 500, y: 300 } });

describe('decoration handles', () => {
  it('places start, end, bend, move and rotation handles in units of the canvas width', () => {
    const layout = decorationHandleLayout(arrow, ctx);
    expect(layout.unit).toBe(10);
    const at = Object.fromEntries(layout.handles.map((handle) => [handle.kind, [handle.x, handle.y]]));
    expect(at).toEqual({ rotate: [300, 300 - 230], start: [100, 300], end: [500, 300], bend: [300, 300], move: [300, 270] });
  });

  it('gives a speaker no end or bend handle and puts its move handle above the start', () => {
    const speaker = decoration({ kind: 'speaker', start: { target: 'canvas', x: 100, y: 300 } });
    const kinds = decorationHandleLayout(speaker, ctx).handles.map((handle) => handle.kind);
    expect(kinds).toEqual(['rotate', 'start', 'move']);
    expect(decorationHandleLayout(speaker, ctx).handles.at(-1)).toMatchObject({ x: 100, y: 270 });
  });

  it('keeps handles 1.5 units inside the canvas and labels them', () => {
    const edge = decoration({ kind: 'underline', start: { target: 'canvas', x: -50, y: 2 }, end: { target: 'canvas', x: 90, y: 2 } });
    const start = decorationHandleLayout(edge, ctx).handles.find((handle) => handle.kind === 'start')!;
    expect([start.x, start.y]).toEqual([15, 15]);
    const labels = [...walk(DecorationHandles(edge, ctx))].map((node) => node.attrs?.['aria-label']).filter(Boolean);
    expect(labels).toEqual(['拖曳裝飾旋轉（Shift 每15度；雙擊歸零）', '拖曳裝飾起點', '拖曳裝飾終點', '拖曳彎曲點', '拖曳整個裝飾']);
  });
});

describe('handle drags', () => {
  it('accumulates the turn about the pivot, in 0.1° steps or 15° steps with Shift', () => {
    const pivot = { x: 0, y: 0 };
    const path = [
      { x: 10, y: 0 },
      { x: 10, y: 2 },
      { x: 0, y: 10 },
    ];
    expect(rotationAfterDrag(0, pivot, path, false)).toBe(90);
    expect(rotationAfterDrag(0, pivot, path.slice(0, 2), false)).toBe(11.3);
    expect(rotationAfterDrag(0, pivot, path.slice(0, 2), true)).toBe(15);
    expect(rotationAfterDrag(170, pivot, path, false)).toBe(-100);
  });

  it('measures the bend as the signed distance from the chord along its normal', () => {
    expect(bendFromControl({ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 30, y: 40 })).toBe(40);
    expect(bendFromControl({ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 30, y: -40 })).toBe(-40);
    expect(bendFromControl({ x: 5, y: 5 }, { x: 5, y: 5 }, { x: 9, y: 9 })).toBe(0);
  });

  it('moves both endpoints, or one in rotated space stored back un-rotated', () => {
    const moved = dragDecorationHandle(arrow, 'move', { x: 300, y: 270 }, { x: 320, y: 250 }, ctx);
    expect([moved.start.x, moved.start.y, moved.end.x, moved.end.y]).toEqual([120, 280, 520, 280]);
    const turned = { ...arrow, rotation: 90 };
    // Drawn turned 90° about the midpoint (300, 300), the end sits at (300, 500); dragging it to (300, 550) lengthens it.
    const stretched = dragDecorationHandle(turned, 'end', { x: 300, y: 500 }, { x: 300, y: 550 }, ctx);
    expect(stretched.end.x).toBeCloseTo(550);
    expect(stretched.end.y).toBeCloseTo(300);
  });

  it('converts pointer positions by the SVG rectangle on screen', () => {
    expect(pointerToCanvas(160, 70, { left: 10, top: 20, width: 550, height: 300 }, { width: 1100, height: 600 })).toEqual({ x: 300, y: 100 });
  });
});
