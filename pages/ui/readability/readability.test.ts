import { describe, expect, it } from 'vitest';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { applyReadabilityFix, readabilityReport, readabilitySampleSize, relativeLuminance, type ReadabilityStyle } from './readability.ts';

const W = 192;
const H = 108;
const canvasSize = { width: 1920, height: 1080 };

// A frame painted per pixel (grey levels 0..255).
function frame(grey: (x: number, y: number) => number): Uint8ClampedArray {
  const pixels = new Uint8ClampedArray(W * H * 4);
  for (let y = 0; y < H; y += 1)
    for (let x = 0; x < W; x += 1) {
      const g = grey(x, y);
      pixels.set([g, g, g, 255], (y * W + x) * 4);
    }
  return pixels;
}
const white = frame(() => 255);
const checker = frame((x, y) => ((x + y) % 2 ? 255 : 0));
const report = (pixels: Uint8ClampedArray, style: ReadabilityStyle) => readabilityReport({ pixels, width: W, height: H, style, canvasSize });
const plainWhite: ReadabilityStyle = { color: '#FFFFFF', fontSize: 64, yPercent: 80, strokes: [] };
const blackBox: ReadabilityStyle = { ...plainWhite, backgroundBox: { ...normalizeTextStyle({}).backgroundBox, enabled: true, color: '#000000', opacity: 1 } };

describe('caption readability', () => {
  it('scores white text on a white calm frame 11 with contrast 1.0 and offers the dark box and strong stroke', () => {
    const result = report(white, plainWhite);
    expect(result).toMatchObject({ contrastRatio: 1, score: 11, grade: 'poor', tone: 'bright', complexity: 'calm' });
    expect(result.issues).toEqual(['文字與背景最低對比約 1.0:1', '亮字落在偏亮背景上']);
    expect(result.fixes.map((fix) => fix.id)).toEqual(['dark-box', 'strong-stroke']);
    expect(result.fixes[0]!.stylePatch.backgroundBox).toMatchObject({ enabled: true, color: '#0A0D12', opacity: 0.86, paddingX: 18, paddingY: 10, borderRadius: 10 });
    // w = max(4, round(64 × 0.085)) = 5.
    expect(result.fixes[1]!.stylePatch).toEqual({
      strokes: [{ id: 'stroke_readability', enabled: true, color: '#05070A', width: 5, opacity: 0.94, order: 0 }],
      shadow: { enabled: true, color: '#000000', blur: 8, opacity: 0.55, x: 0, y: 3 },
    });
  });

  it('scores a caption on an opaque black box from the box alone, and a busy frame costs 10 points', () => {
    const overWhite = report(white, blackBox);
    const overBlack = report(
      frame(() => 0),
      blackBox,
    );
    expect(overWhite.contrastRatio).toBe(21);
    expect(overBlack.score).toBe(overWhite.score);
    // 76 + min(24, 26) = 100 on a calm frame; the checkerboard is busy.
    expect(overWhite.score).toBe(100);
    const busy = report(checker, blackBox);
    expect(busy.complexity).toBe('busy');
    expect(overWhite.score - busy.score).toBe(10);
    expect(busy.issues).toEqual(['字幕後方細節變化較多']);
    // The tone still describes the frame: white text over a white frame is noted even inside a box.
    expect(overWhite.issues).toEqual(['亮字落在偏亮背景上']);
    expect(overBlack.issues).toEqual(['目前字幕區域的對比與背景複雜度在安全範圍']);
  });

  it('offers a move to the cleaner zone only when it beats the caption’s own zone by 12 points', () => {
    const busyTop = frame((x, y) => (y < H / 2 ? ((x + y) % 2 ? 255 : 0) : 20));
    expect(report(busyTop, { ...plainWhite, yPercent: 80 }).fixes.map((fix) => fix.id)).not.toContain('move-cleaner');
    const upper = report(busyTop, { ...plainWhite, yPercent: 28 });
    const move = upper.fixes.find((fix) => fix.id === 'move-cleaner');
    expect(move).toEqual({
      id: 'move-cleaner',
      label: '移到下方較乾淨區域',
      description: '目前影格的下方背景較單純；只移動這段字幕，不聲稱辨識人物。',
      stylePatch: { yPercent: 80 },
    });
    expect(upper.zones.map((zone) => zone.id)).toEqual(['upper', 'middle', 'lower']);
  });

  it('asks for light text for dark text over a dark frame', () => {
    const result = report(
      frame(() => 10),
      { ...plainWhite, color: 'rgb(20, 20, 20)' },
    );
    expect(result.tone).toBe('dark');
    expect(result.issues).toContain('深色字落在偏暗背景上');
    expect(result.fixes.map((fix) => fix.id)).toEqual(['dark-box', 'strong-stroke', 'light-text']);
  });

  it.each([
    ['#fff', 1],
    ['#000000', 0],
    ['rgba(255, 255, 255, 0.5)', 1],
    ['not a colour', undefined],
  ])('reads the luminance of %s', (colour, luminance) => expect(relativeLuminance(colour)).toBe(luminance));

  it('samples a 1920 × 1080 frame at 192 × 108, never below 48 a side', () => {
    expect(readabilitySampleSize(1920, 1080)).toEqual({ width: 192, height: 108 });
    expect(readabilitySampleSize(1080, 1920)).toEqual({ width: 108, height: 192 });
    expect(readabilitySampleSize(4000, 400)).toEqual({ width: 192, height: 48 });
  });

  it('merges a fix into the clip’s style, the box and shadow field by field', () => {
    const style: TextStyle = normalizeTextStyle({ color: '#FFFFFF', backgroundBox: { enabled: false, paddingX: 30, borderRadius: 4 } });
    const clip = { id: 'c', textStyle: style };
    const fix = report(white, { ...style, strokes: [] }).fixes[0]!;
    const fixed = applyReadabilityFix(clip, fix);
    expect(fixed.textStyle.backgroundBox).toMatchObject({ enabled: true, opacity: 0.86, paddingX: 30, borderRadius: 4 });
    expect(fixed.textStyle.color).toBe('#FFFFFF');
    const noStyle: { id: string; textStyle?: TextStyle } = { id: 'n' };
    expect(applyReadabilityFix(noStyle, fix)).toBe(noStyle);
  });
});
