// Finishing strokes, the quick notes, the snapshot size and the failure texts of the annotate tool.
import { describe, expect, it } from 'vitest';
import type { AnnotationStroke } from '../model/annotationBrief.ts';
import { addQuickNote, annotateFailureMessage, finishStroke, snapshotSize } from './annotateDrawing.ts';

const stroke = (tool: AnnotationStroke['tool'], points: readonly (readonly [number, number])[]): AnnotationStroke => ({
  id: 'stroke_1',
  tool,
  points: points.map(([x, y]) => ({ x, y })),
});

describe('finishing a stroke', () => {
  it.each([
    ['pen', [[10, 10]]],
    ['circle', [[10, 10]]],
    [
      'arrow',
      [
        [10, 10],
        [10.3, 10.3],
      ],
    ],
    ['circle', []],
  ] as const)('a %s click %j adds nothing', (tool, points) => {
    expect(finishStroke(stroke(tool, points))).toBeNull();
  });

  it('a circle dragged from (10,10) to (30,50) becomes the ellipse centred at (20,30) with radii 10 and 20', () => {
    const { points } = finishStroke(
      stroke('circle', [
        [10, 10],
        [30, 50],
      ]),
    )!;
    expect(points).toHaveLength(33);
    expect(points[0]).toEqual(points[32]);
    expect(points[0].x).toBeCloseTo(30);
    expect(points[0].y).toBeCloseTo(30);
    expect(points[8].x).toBeCloseTo(20);
    expect(points[8].y).toBeCloseTo(50);
    expect(points[16].x).toBeCloseTo(10);
  });

  it('an arrow keeps its two ends', () => {
    expect(
      finishStroke(
        stroke('arrow', [
          [10, 10],
          [12, 12],
          [40, 30],
        ]),
      )?.points,
    ).toEqual([
      { x: 10, y: 10 },
      { x: 40, y: 30 },
    ]);
  });
});

describe('texts and sizes', () => {
  it.each([
    ['', '字太小', '字太小'],
    ['標題', '字太小', '標題，字太小'],
    ['字太小了', '字太小', '字太小了'],
  ])('"%s" with the chip %s reads "%s"', (note, phrase, want) => {
    expect(addQuickNote(note, phrase)).toBe(want);
  });

  it.each([
    [3840, 2160, { width: 1280, height: 720 }],
    [640, 360, { width: 640, height: 360 }],
    [1, 1, { width: 2, height: 2 }],
  ])('a %ix%i canvas gives a %j snapshot', (width, height, want) => {
    expect(snapshotSize({ width, height })).toEqual(want);
  });

  it.each([
    [new TypeError('Failed to fetch'), '連不到 Codex（AI 後端沒有啟動）。可以先用離線規則版，或在「軟體設定」換 AI 服務。'],
    [new Error('這台電腦沒有安裝可用的 AI 服務。'), '這台電腦沒有安裝可用的 AI 服務。'],
    [new Error(''), 'AI 沒有回應。'],
  ])('%s reads %s', (error, text) => {
    expect(annotateFailureMessage(error, 'Codex')).toBe(text);
  });
});
