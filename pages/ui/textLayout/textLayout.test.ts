import { describe, expect, it } from 'vitest';
import {
  anchoredCentrePercent,
  anchoredPlacementStyle,
  captionSafeArea,
  captionUnits,
  chooseCaptionBreak,
  fitCalloutFrame,
  layoutCaption,
  lineCount,
  measureChars,
  measureTextBox,
  orphanAwareBreaks,
  safeAreaLabel,
  splitAtBreaks,
} from './index.ts';

const caption = (extra: object = {}) => ({ captionLayout: { enabled: true, ...extra } });
const HD = { width: 1920, height: 1080 };

describe('captionSafeArea', () => {
  it.each<[string, { width: number; height: number }, string, string, number[]]>([
    ['a tall canvas', { width: 1080, height: 1920 }, 'auto', '直式社群', [8, 18, 22, 8]],
    ['a square canvas', { width: 1080, height: 1080 }, 'auto', '方形', [8, 8, 14, 8]],
    ['a wide canvas', HD, 'auto', '橫式', [5, 5, 8, 5]],
    ['a canvas without a size counts as 1920 × 1080', { width: 0, height: -1 }, 'auto', '橫式', [5, 5, 8, 5]],
    ['the mode off', HD, 'off', '關閉', [0, 0, 0, 0]],
  ])('%s', (_name, canvas, mode, label, edges) => {
    const area = captionSafeArea(canvas, mode);
    expect(safeAreaLabel(area.profile)).toBe(label);
    expect([area.topPercent, area.rightPercent, area.bottomPercent, area.leftPercent]).toEqual(edges);
  });
});

describe('caption units and breaks', () => {
  it.each<[string, number]>([
    ['字', 1],
    ['한', 1],
    ['😀', 1],
    ['，', 0.5],
    ['A@', 1.36],
    ['ab', 1.12],
    [' \n\r', 0.35],
  ])('%j counts %d units', (text, units) => {
    expect(captionUnits(text)).toBeCloseTo(units, 9);
  });

  it('counts lines at "\\n" and "\\r\\n"', () => {
    expect([lineCount(''), lineCount('a\nb'), lineCount('a\r\nb\nc')]).toEqual([1, 2, 3]);
  });

  it.each<[string, string, number, number, readonly number[], boolean]>([
    ['12 CJK units at capacity 8 break after the sixth', '一二三四五六七八九十百千', 8, 2, [6], false],
    ['the same text on one line overflows without a break', '一二三四五六七八九十百千', 8, 1, [], true],
    ['a text that fits is not broken', '一二三', 8, 2, [], false],
    ['a comma draws the break to it', '一二三四，五六七八九十', 8, 2, [5], false],
    ['too long for two lines overflows', '一'.repeat(20), 8, 2, [10], true],
    ['no candidate in one character', '字', 0.5, 2, [], true],
  ])('%s', (_name, text, capacity, maxLines, breaks, overflow) => {
    expect(chooseCaptionBreak(text, capacity, maxLines)).toEqual({ breakOffsets: breaks, overflow });
  });
});

describe('layoutCaption', () => {
  it('pulls a caption at y 98 % up to its safe line', () => {
    const result = layoutCaption({ canvasSize: HD, text: '第一行\n第二行', style: { ...caption(), fontSize: 64, lineHeight: 1.18, yPercent: 98 } });
    expect(result.yPercent).toBe(85.007);
    expect(result.wasPositionAdjusted).toBe(true);
    expect(result.safeArea.profile).toBe('landscape');
  });

  it('keeps a disabled layout where the style put it', () => {
    const result = layoutCaption({ canvasSize: HD, text: 'a\nb\nc', style: { yPercent: 98, widthPercent: 100 } });
    expect(result).toMatchObject({ breakOffsets: [], capacityUnitsPerLine: Infinity, estimatedLineCount: 3, overflow: false, yPercent: 98, widthPercent: 100 });
    expect(result.safeArea.profile).toBe('off');
  });

  it('never re-breaks a caption that holds "\\n" and reports three lines over two as overflow', () => {
    const result = layoutCaption({ canvasSize: HD, text: '一\n二\n三', style: caption() });
    expect(result.breakOffsets).toEqual([]);
    expect(result.overflow).toBe(true);
  });

  it('narrows a wide caption into the safe area and moves an anchored one back inside', () => {
    const result = layoutCaption({ canvasSize: { width: 1080, height: 1920 }, text: 'hi', style: { ...caption(), widthPercent: 100, xPercent: 10, anchorX: 'left' } });
    // Available width 100 − 8 − 18 = 74; a left anchor may not start before 8 %.
    expect(result).toMatchObject({ widthPercent: 74, xPercent: 8, wasWidthAdjusted: true, wasPositionAdjusted: true });
  });

  it('keeps at least 4 characters per line in a very narrow box', () => {
    const result = layoutCaption({ canvasSize: { width: 100, height: 100 }, text: '一二三四五六七八', style: { ...caption(), fontSize: 400, widthPercent: 20 } });
    expect(result.capacityUnitsPerLine).toBe(4);
  });

  it('breaks a long caption by its capacity', () => {
    // 1920 × 50 % = 960 px; 960 / (64 × 0.94) → 15 units per line.
    const result = layoutCaption({ canvasSize: HD, text: '這是一段很長很長很長的字幕文字要換行', style: { ...caption(), fontSize: 64, widthPercent: 50 } });
    expect(result.capacityUnitsPerLine).toBe(15);
    expect(result.breakOffsets).toEqual([9]);
    expect(result.estimatedLineCount).toBe(2);
  });
});

describe('orphanAwareBreaks', () => {
  const unit = () => 1;
  const lines = (text: string, breaks: readonly number[]) => splitAtBreaks(text, breaks);

  it('balances one long line into two', () => {
    const text = '一二三四五六七八九十百千';
    expect(orphanAwareBreaks(text, unit, 10, [])).toEqual([6]);
  });

  it('never leaves a last line of a character and a full stop after a greedy break', () => {
    const text = `${'字'.repeat(21)}。`;
    const breaks = orphanAwareBreaks(text, unit, 10, []);
    const parts = lines(text, breaks);
    expect(parts.every((part) => part.length >= 3 && !part.startsWith('。'))).toBe(true);
    expect(parts.join('')).toBe(text);
  });

  it('keeps closing punctuation off the start of a middle line of a greedy break', () => {
    const text = `${'字'.repeat(10)}。${'字'.repeat(20)}`;
    const parts = lines(text, orphanAwareBreaks(text, unit, 10, []));
    expect(parts.length).toBeGreaterThanOrEqual(3);
    expect(parts.some((part) => part.startsWith('。'))).toBe(false);
    expect(parts.join('')).toBe(text);
  });

  it('does not start a line with a closing mark', () => {
    const text = '他說「你好嗎」。我很好喔謝謝';
    for (const part of lines(text, orphanAwareBreaks(text, unit, 8, []))) expect('」。'.includes(part[0])).toBe(false);
  });

  it('breaks a line that fits when a preferred break lies inside, at its best split, in offsets of the whole text', () => {
    // "one |two three" costs 0.75 − 1 − 0.25; "one two |three" costs 0.25 − 1 and wins.
    expect(orphanAwareBreaks('abc\none two three', unit, 40, [8])).toEqual([12]);
  });

  it('leaves a line that fits without a preferred break alone', () => {
    expect(orphanAwareBreaks('短短的', unit, 10, [])).toEqual([]);
  });
});

describe('measureTextBox', () => {
  const half = (text: string, style: { readonly [key: string]: unknown }) => Array.from(text).length * (Number(style.fontSize) || 48) * 0.5;

  it('sizes a box from measured widths, padding and line height', () => {
    const box = measureTextBox({ fontSize: 40, backgroundBox: { paddingX: 10, paddingY: 5 } }, { canvas: HD, text: 'abcd', measureText: half });
    expect(box).toMatchObject({ width: 100, contentWidth: 80, lines: 1, breakOffsets: [], xPercent: 50, yPercent: 82 });
    expect(box.height).toBeCloseTo(40 * 1.18 + 10, 9);
  });

  it('grows only the line where a larger run lies', () => {
    const runs = [{ startOffset: 3, endOffset: 5, style: { fontSize: 96 } }];
    const box = measureTextBox({}, { canvas: HD, text: 'ab\ncd', textRuns: runs, measureText: half });
    expect(box.lines).toBe(2);
    expect(box.contentHeight).toBeCloseTo(48 * 1.18 + 96 * 1.18, 9);
    expect(box.contentWidth).toBe(96);
  });

  it('wraps at the content width and records where', () => {
    // Width 10 % of 200 px = 20 → limit 24; content 24 − 2 × 2 = 20: two 10-px characters per line.
    const box = measureTextBox(
      { fontSize: 20, widthPercent: 10, backgroundBox: { paddingX: 2 } },
      { canvas: { width: 200, height: 200 }, text: 'abcde', measureText: half },
    );
    expect(box.breakOffsets).toEqual([2, 4]);
    expect(box.lines).toBe(3);
  });

  it('follows a fixed-width callout frame and a glyph slant', () => {
    const style = { fontSize: 20, callout: { frame: { fit: 'fixedWidth', width: 300, height: 80 } }, glyphShape: { slant: 30 } };
    const box = measureTextBox(style, { canvas: HD, text: 'ab', measureText: half });
    expect(box.width).toBe(300);
    expect(box.contentWidth).toBeCloseTo(20 + Math.tan(Math.PI / 6) * 20 * 1.18, 6);
  });

  it('moves the centre of a left-anchored box by half its width', () => {
    const box = measureTextBox({ fontSize: 40, anchorX: 'left', xPercent: 10, backgroundBox: { paddingX: 10 } }, { canvas: HD, text: 'abcd', measureText: half });
    expect(box.xPercent).toBeCloseTo(10 + (0.5 * 100 * 100) / 1920, 9);
  });

  it('estimates widths without a document', () => {
    expect(measureChars('aB字', { fontSize: 10 })).toBeCloseTo(21.6, 9);
    const box = measureTextBox({ fontSize: 10 }, { canvas: HD, text: 'aB字' });
    expect(box.contentWidth).toBeCloseTo(21.6, 9);
    expect(measureTextBox({ fontSize: 10 }, { canvas: HD, text: 'aB字' })).toBe(box);
  });

  it('fits a callout frame to the measured box', () => {
    const callout = fitCalloutFrame({ fontSize: 40, backgroundBox: { paddingX: 10, paddingY: 5 } }, 'text', { canvas: HD, text: 'abcd', measureText: half });
    expect(callout).toMatchObject({ enabled: true, frame: { version: 1, fit: 'text', width: 100 } });
  });
});

describe('placement helpers', () => {
  it('puts the anchor point where the style says', () => {
    expect(anchoredCentrePercent(50, 'right', 192, 1920)).toBe(45);
    expect(anchoredPlacementStyle({ anchorX: 'right', xPercent: 40, yPercent: 60, widthPercent: 50 }, { xPercent: 5, yPercent: -10, rotation: 15, scale: 2 })).toEqual({
      left: '45%',
      top: '50%',
      width: '50%',
      transform: 'translate(-100%, -50%) rotate(15deg) scale(2)',
      justifyContent: 'flex-end',
    });
  });

  it('cuts a text at breaks inside it and at line feeds', () => {
    expect(splitAtBreaks('abcdef\ngh', [0, 2.4, 2, 99, 4])).toEqual(['ab', 'cd', 'ef', 'gh']);
  });
});
