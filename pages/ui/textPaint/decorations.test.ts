import { describe, expect, it } from 'vitest';
import { normalizeTextDecorations, type TextDecoration } from '../../../project/ui/model/text/callout.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import {
  DecorationLayer,
  anchorToCanvas,
  applyAffine,
  canvasToAnchor,
  decorationPaths,
  drawProgress,
  keepDecorationInCanvas,
  parseCssTransform,
  roughStroke,
  type DecorationContext,
} from './decorations.ts';
import { toMarkup, walk } from './markup.ts';

const decoration = (entry: Record<string, unknown>): TextDecoration => normalizeTextDecorations([{ id: 'd', ...entry }])![0];

function context(transform: Partial<DecorationContext['transform']> = {}, motion?: DecorationContext['motion']): DecorationContext {
  return {
    canvas: { width: 1920, height: 1080 },
    style: normalizeTextStyle({ fontSize: 100, xPercent: 50, yPercent: 50 }) as unknown as DecorationContext['style'],
    text: 'Hello',
    transform: { xPercent: 0, yPercent: 0, scale: 1, rotation: 0, opacity: 1, ...transform },
    motion,
  };
}

const close = (p: { x: number; y: number }, x: number, y: number) => {
  expect(p.x).toBeCloseTo(x, 6);
  expect(p.y).toBeCloseTo(y, 6);
};

describe('decoration anchors', () => {
  const frameEnd = { target: 'frame' as const, anchor: 'cr' as const, x: 20, y: 0 };

  it('follows the text frame through move, rotation and scale', () => {
    const still = anchorToCanvas(frameEnd, context(), false);
    expect(still.y).toBeCloseTo(540, 6);
    const moved = anchorToCanvas(frameEnd, context({ xPercent: 10 }), false);
    close(moved, still.x + 192, still.y);
    const turned = anchorToCanvas(frameEnd, context({ rotation: 90 }), false);
    close(turned, 960, 540 + (still.x - 960));
    const doubled = anchorToCanvas(frameEnd, context({ scale: 2 }), false);
    close(doubled, 960 + 2 * (still.x - 960), 540);
  });

  it('follows the motion only when asked, and leaves canvas points where they are', () => {
    const ctx = context({}, { transform: 'translateX(50px) scale(1)', opacity: 0.5 });
    const plain = anchorToCanvas(frameEnd, ctx, false);
    close(anchorToCanvas(frameEnd, ctx, true), plain.x + 50, plain.y);
    close(anchorToCanvas({ target: 'canvas', anchor: 'tl', x: 12, y: 34 }, context({ xPercent: 30, rotation: 45 }), true), 12, 34);
  });

  it('finds the anchored offset back from a canvas point', () => {
    const ctx = context({ xPercent: 5, rotation: 30, scale: 1.5 }, { transform: 'translate(10px, -4px) rotate(10deg)' });
    const point = anchorToCanvas(frameEnd, ctx, true);
    const back = canvasToAnchor({ ...frameEnd, x: 0, y: 0 }, point, ctx, true);
    expect(back.x).toBeCloseTo(20, 6);
    expect(back.y).toBeCloseTo(0, 6);
  });

  it('composes transform functions left to right and inverts them', () => {
    const m = parseCssTransform({ transform: 'translate(50%, 10px) scale(2) rotate(90deg)', opacity: 0.3 }, 200, 40);
    const p = applyAffine(1, 0, m);
    close(p, 100, 12);
    close(applyAffine(p.x, p.y, m, true), 1, 0);
    expect(m.opacity).toBe(0.3);
    expect(applyAffine(5, 5, { ...m, a: 0, b: 0, c: 0, d: 0 }, true)).toEqual({ x: 0, y: 0 });
  });
});

describe('keeping decorations on the canvas', () => {
  it('turns an arrow pushed out of the right edge back to point left and resets a bend that would leave', () => {
    const arrow = decoration({ kind: 'arrow', start: { target: 'canvas', x: 1800, y: 500 }, end: { target: 'canvas', x: 1990, y: 400 }, bend: 5000 });
    const kept = keepDecorationInCanvas(arrow, context());
    expect(kept.start).toMatchObject({ x: 1800, y: 500 });
    expect(kept.end).toMatchObject({ x: 1610, y: 400 });
    expect(kept.bend).toBe(0);
  });

  it('leaves circles and underlines alone', () => {
    const circle = decoration({ kind: 'circle', start: { target: 'canvas', x: -500, y: 0 } });
    expect(keepDecorationInCanvas(circle, context())).toBe(circle);
  });
});

describe('decoration paths', () => {
  it('draws a straight quadratic without roughness and a wobbling one with it, from a to b', () => {
    expect(roughStroke({ x: 0, y: 0 }, { x: 5, y: 5 }, { x: 10, y: 0 }, 8, 0)).toBe('M 0 0 Q 5 5 10 0');
    const rough = roughStroke({ x: 0, y: 0 }, { x: 50, y: 0 }, { x: 100, y: 0 }, 8, 1);
    expect(rough.startsWith('M 0 0 C')).toBe(true);
    expect(rough.endsWith(' 100 0')).toBe(true);
    expect(rough.match(/C /g)).toHaveLength(24);
    expect(rough).toMatch(/ -?\d+\.\d+/);
  });

  it('gives an arrow a head at its end and a single circle a closed loop', () => {
    const arrow = decorationPaths(
      decoration({ kind: 'arrow', start: { target: 'canvas', x: 100, y: 100 }, end: { target: 'canvas', x: 300, y: 100 }, bend: 0, roughness: 0 }),
      context(),
    );
    expect(arrow.paths).toHaveLength(2);
    expect(arrow.paths[1]).toMatch(/^M [\d.]+ [\d.]+ L 300 100 L /);
    const circle = decorationPaths(
      decoration({ kind: 'circle', variant: 'single', start: { target: 'canvas', x: 0, y: 0 }, end: { target: 'canvas', x: 200, y: 100 } }),
      context(),
    );
    expect(circle.paths[0].endsWith(' Z')).toBe(true);
    const open = decorationPaths(
      decoration({ kind: 'circle', variant: 'open', start: { target: 'canvas', x: 0, y: 0 }, end: { target: 'canvas', x: 200, y: 100 } }),
      context(),
    );
    expect(open.paths[0].endsWith(' Z')).toBe(false);
    const reaction = decorationPaths(
      decoration({ kind: 'reaction', count: 3, start: { target: 'canvas', x: 0, y: 0 }, end: { target: 'canvas', x: 50, y: 0 } }),
      context(),
    );
    expect(reaction.paths).toHaveLength(3);
    expect(decorationPaths(decoration({ kind: 'speaker' }), context()).paths).toEqual([]);
  });

  it('is half drawn one second into a two-second draw', () => {
    expect(drawProgress({ drawSeconds: 2 }, 130, 100, 30)).toBe(0.5);
    expect(drawProgress({ drawSeconds: 0 }, 0, 100, 30)).toBe(1);
    const layer = DecorationLayer([decoration({ kind: 'underline', drawSeconds: 2, outlineWidth: 2 })], context(), { playheadFrame: 130, clipStartFrame: 100, fps: 30 });
    const paths = [...walk(layer)].filter((node) => node.tag === 'path');
    expect(paths).toHaveLength(2);
    expect(paths.every((path) => path.attrs?.['stroke-dashoffset'] === '0.5')).toBe(true);
    expect(toMarkup(layer)).toContain('data-decoration-ink="outline"');
  });

  it('rotates a decoration about its pivot and skips switched-off ones', () => {
    const layer = DecorationLayer(
      [
        decoration({ kind: 'arrow', rotation: 30, start: { target: 'canvas', x: 100, y: 100 }, end: { target: 'canvas', x: 300, y: 100 } }),
        decoration({ id: 'off', kind: 'arrow', enabled: false }),
      ],
      context(),
      { playheadFrame: 0, clipStartFrame: 0, fps: 30 },
    );
    const groups = [...walk(layer)].filter((node) => node.attrs?.['data-decoration-id'] !== undefined);
    expect(groups).toHaveLength(1);
    expect(groups[0].attrs?.transform).toBe('rotate(30 200 100)');
  });
});
