import { describe, expect, it } from 'vitest';
import { defaultTextMatte, normalizeTextMatte } from '../../../project/ui/model/text/mediaFill.ts';
import { penMatteMask, penPath, shapeMatteMask, textMatteMask } from './matteMasks.ts';

const decode = (url: string | undefined) => decodeURIComponent((url ?? '').replace('data:image/svg+xml,', ''));

describe('matte masks', () => {
  it('draws pen paths straight or curved by their tangents and closes them', () => {
    const points = [
      { id: 'a', xPercent: 0, yPercent: 0 },
      { id: 'b', xPercent: 50, yPercent: 0, inTangent: { xPercent: -10, yPercent: 0 } },
      { id: 'c', xPercent: 50, yPercent: 50 },
    ];
    expect(penPath(points, 200, 100)).toBe('M 0 0 C 0 0 80 0 100 0 L 100 50 L 0 0 Z');
    expect(penPath(points.slice(0, 2), 200, 100)).toBe('M 0 0 C 0 0 80 0 100 0');
  });

  it('gives no pen mask for an open path or fewer than three points', () => {
    const pen = defaultTextMatte('pen');
    expect(penMatteMask({ width: 100, height: 50, source: pen })).toBeDefined();
    expect(penMatteMask({ width: 100, height: 50, source: { ...pen, closed: false } as typeof pen })).toBeUndefined();
    expect(penMatteMask({ width: 100, height: 50, source: { ...pen, points: pen.kind === 'pen' ? pen.points.slice(0, 2) : [] } as typeof pen })).toBeUndefined();
  });

  it('inverts a shape by swapping the colours and feathers by half the scaled width', () => {
    const shape = normalizeTextMatte({ kind: 'shape', shape: 'ellipse', inverted: true, feather: 10 });
    const svg = decode(shapeMatteMask({ width: 200, height: 100, previewScale: 0.5, source: shape }));
    expect(svg).toContain('fill="white"/><g fill="black"');
    expect(svg).toContain('stdDeviation="2.5"');
    expect(svg).toContain('<ellipse');
  });

  it('cuts the text out line by line, escaped', () => {
    const svg = decode(
      textMatteMask({
        width: 300,
        height: 200,
        text: 'A&B\n<c>',
        breakOffsets: [],
        source: defaultTextMatte('text'),
        style: { fontSize: 50, lineHeight: 1, align: 'left' },
      }),
    );
    expect(svg).toContain('text-anchor="start"');
    expect(svg).toContain('>A&amp;B</text>');
    expect(svg).toContain('y="75"');
    expect(svg).toContain('>&lt;c&gt;</text>');
  });
});
