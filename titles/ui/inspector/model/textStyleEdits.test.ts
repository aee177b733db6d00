import { describe, expect, it } from 'vitest';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import {
  applySelectionStyle,
  clipSelection,
  colorInputValue,
  fontSectionStyle,
  mergeTextStyle,
  quickBarSize,
  screenAlignClip,
  stackSectionStyle,
  styleChangeRoute,
  type InspectedTextClip,
} from './textStyleEdits.ts';

const clip: InspectedTextClip = {
  id: 'clip_text_1',
  text: '今天天氣很好',
  textStyle: normalizeTextStyle({ color: '#ffffff', fontSize: 120, backgroundBox: { enabled: true, borderRadius: 30 } }),
  textRuns: [{ id: 'r1', startOffset: 0, endOffset: 2, style: { fontSize: 200, color: '#00ff00' }, label: '手動局部樣式' }],
};

describe('style changes with characters selected', () => {
  const selection = clipSelection(clip, { startOffset: 4, endOffset: 2 });

  it.each([
    ['colour', { color: '#ff0000' }, 'runs'],
    ['size and weight', { fontSize: 90, fontWeight: '900' }, 'runs'],
    ['alignment', { align: 'left' }, 'style'],
    ['a run key with a whole-style key', { color: '#ff0000', xPercent: 10 }, 'style'],
  ] as const)('%s goes to %s', (_name, partial, want) => {
    expect(styleChangeRoute(partial, selection, false)).toBe(want);
  });

  it('goes to every clip in batch mode unless it is a run change, and never to runs as a whole-style change', () => {
    expect(styleChangeRoute({ align: 'left' }, selection, true)).toBe('batch');
    expect(styleChangeRoute({ color: '#ff0000' }, undefined, true)).toBe('batch');
    expect(styleChangeRoute({ color: '#ff0000' }, selection, false, true)).toBe('style');
  });

  it('writes colour as a "手動局部樣式" run over the selection and shows it at the selection', () => {
    const next = applySelectionStyle(clip, selection!, { color: '#ff0000' }, () => 'run');
    expect(next.textRuns).toEqual([
      { id: 'run', startOffset: 0, endOffset: 2, style: { fontSize: 200, color: '#00ff00' }, label: '手動局部樣式' },
      { id: 'run_2', startOffset: 2, endOffset: 4, style: { color: '#ff0000' }, label: '手動局部樣式' },
    ]);
    expect(next.textStyle).toBe(clip.textStyle);
    expect(fontSectionStyle(next, selection).color).toBe('#ff0000');
    expect(fontSectionStyle(next, undefined).color).toBe('#ffffff');
  });

  it('shows the stack with the whole style box even where a run sets its own keys', () => {
    const at = stackSectionStyle(clip, clipSelection(clip, { startOffset: 0, endOffset: 1 }));
    expect(at).toMatchObject({ fontSize: 200, color: '#00ff00', backgroundBox: { borderRadius: 30 } });
  });
});

describe('mergeTextStyle', () => {
  it('setting the font size removes per-run sizes and drops runs left empty', () => {
    const twoRuns = { ...clip, textRuns: [...(clip.textRuns as unknown[]), { id: 'r2', startOffset: 3, endOffset: 5, style: { fontSize: 50 } }] };
    const next = mergeTextStyle(twoRuns, { fontSize: 300 });
    expect((next.textStyle as { fontSize: number }).fontSize).toBe(300);
    expect(next.textRuns).toEqual([{ id: 'r1', startOffset: 0, endOffset: 2, style: { color: '#00ff00' }, label: '手動局部樣式' }]);
  });

  it('keeps what a clip without a stored style draws', () => {
    const next = mergeTextStyle<InspectedTextClip>({ id: 'c', text: 'x' }, { fontSize: 90 });
    expect(next.textStyle).toMatchObject({ fontSize: 90, strokes: [{ id: 'stroke_default', width: 4 }], backgroundBox: { enabled: true, opacity: 0.62 } });
  });

  it('alignment changes the whole style, and an older stored name does not win over it', () => {
    const next = mergeTextStyle({ ...clip, textStyle: { textAlign: 'right', fillColor: '#123456' } }, { align: 'left', color: '#ff0000' });
    expect(next.textStyle).toMatchObject({ align: 'left', color: '#ff0000' });
    expect(next.textRuns).toBe(clip.textRuns);
  });
});

describe('font section values', () => {
  it.each([
    [199.6, 200],
    [5, 8],
    [4000, 2000],
    ['abc', 8],
    ['300', 300],
  ])('quick bar size %s gives %s', (input, want) => {
    expect(quickBarSize(input)).toBe(want);
  });

  it.each([
    ['#AbCdEf', '#AbCdEf'],
    ['rgba(0, 0, 0, 0.62)', '#000000'],
    ['rgb(300, 127.6, -4)', '#ff8000'],
    ['transparent', '#123456'],
    [undefined, '#123456'],
  ])('colour input %s gives %s', (input, want) => {
    expect(colorInputValue(input, '#123456')).toBe(want);
  });
});

describe('screenAlignClip', () => {
  // Every character is 100 px wide, so a box's width is known exactly.
  const measureText = (value: string) => value.length * 100;
  const canvas = { width: 1920, height: 1080 };
  const card: InspectedTextClip = {
    id: 'clip_text_2',
    text: 'ABCD',
    textStyle: normalizeTextStyle({ fontSize: 100, xPercent: 50, yPercent: 80, strokes: [{ id: 's', enabled: true, width: 10, order: 0, position: 'outside' }] }),
    transform: { scale: 2 },
    textGraphicLayers: [{ id: 'layer', enabled: true, text: 'X', style: { xPercent: 40, yPercent: 20 } }],
    motion: [
      { frameOffset: 0, textStyle: { xPercent: 50, yPercent: 80 } },
      { frameOffset: 5, transform: { scale: 1 } },
    ],
  };

  it('moves the left edge of the union box (stroke grown by the clip scale) to the safe area, keeping the height', () => {
    const moved = screenAlignClip(card, 'left', { canvas, measureText });
    const style = moved.textStyle as { xPercent: number; yPercent: number };
    expect(style.yPercent).toBe(80);
    expect(style.xPercent).toBeLessThan(50);
    // The layer, which reaches further left, now touches the safe area (5 % of a landscape canvas).
    const again = screenAlignClip(moved, 'left', { canvas, measureText });
    expect(again).toBe(moved);
    const shift = style.xPercent - 50;
    expect((moved.textGraphicLayers as { style: { xPercent: number } }[])[0].style.xPercent).toBeCloseTo(40 + shift, 2);
    expect((moved.motion as { textStyle?: { xPercent: number } }[])[0].textStyle?.xPercent).toBeCloseTo(50 + shift, 2);
    expect((moved.motion as unknown[])[1]).toEqual({ frameOffset: 5, transform: { scale: 1 } });
  });

  it('centres both ways and leaves a clip without text alone', () => {
    const centred = screenAlignClip({ ...card, textGraphicLayers: undefined, motion: undefined }, 'center', { canvas, measureText });
    expect(centred.textStyle).toMatchObject({ xPercent: 50, yPercent: 50 });
    const blank = { ...card, text: '  ', textGraphicLayers: undefined };
    expect(screenAlignClip(blank, 'right', { canvas, measureText })).toBe(blank);
  });
});
