import { describe, expect, it } from 'vitest';
import { DEFAULT_TRANSFORM } from './clipTransform.ts';
import { estimateTextBox } from './textBox.ts';

const canvas = { width: 1920, height: 1080 };

describe('the text box estimate', () => {
  it.each([
    ['CJK glyphs are one font size wide', '中文', { fontSize: 100 }, 200, 118],
    ['Latin glyphs 0.55 with letter spacing between', 'ab', { fontSize: 100, letterSpacing: 10 }, 120, 118],
    ['full-width forms count as wide', 'Ａ!', { fontSize: 100 }, 155, 118],
    ['the widest of several lines, at the line height', 'a\n中文字', { fontSize: 10, lineHeight: 2 }, 30, 40],
    ['defaults: font size 200, line height 1.18', '字', {}, 200, 236],
  ])('%s', (_name, text, style, width, height) => {
    const box = estimateTextBox(text, style, DEFAULT_TRANSFORM, canvas);
    expect(box.width).toBeCloseTo(width);
    expect(box.height).toBeCloseTo(height);
  });

  it('centres on the text position plus the transform offset, scaled', () => {
    const box = estimateTextBox(
      '中',
      { fontSize: 100, lineHeight: 1, xPercent: 50, yPercent: 50 },
      { ...DEFAULT_TRANSFORM, xPercent: 10, yPercent: -10, scale: 2, rotation: 30 },
      canvas,
    );
    expect(box).toEqual({ x: 1152 - 100, y: 432 - 100, width: 200, height: 200, rotation: 30 });
  });
});
