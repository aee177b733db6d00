import { describe, expect, it } from 'vitest';
import { programViewerPoint } from './programViewerPoint.ts';

const page = (box?: { left: number; top: number; width: number; height: number }) =>
  ({ querySelector: () => (box ? { getBoundingClientRect: () => box } : null) }) as unknown as Pick<Document, 'querySelector'>;
const viewer = page({ left: 100, top: 50, width: 400, height: 200 });

describe('programViewerPoint', () => {
  it.each<[string, Pick<Document, 'querySelector'>, number, number, { x: number; y: number } | undefined]>([
    ['the centre', viewer, 300, 150, { x: 50, y: 50 }],
    ['the top left corner counts', viewer, 100, 50, { x: 0, y: 0 }],
    ['the bottom right corner counts', viewer, 500, 250, { x: 100, y: 100 }],
    ['the right edge counts', viewer, 500, 100, { x: 100, y: 25 }],
    ['just past the right edge', viewer, 500.5, 100, undefined],
    ['above it', viewer, 300, 49, undefined],
    ['a surface without size', page({ left: 0, top: 0, width: 0, height: 200 }), 0, 0, undefined],
    ['no surface', page(), 10, 10, undefined],
  ])('%s', (_name, on, x, y, want) => {
    expect(programViewerPoint(x, y, on)).toEqual(want);
  });
});
