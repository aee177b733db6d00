import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { normalizeTextMotionPreset, normalizeTextStylePreset } from '../../../../pages/ui/textPresets/textPresets.ts';
import { applyPreviewStyle, colorWithOpacity } from './applyPreviewStyle.ts';
import { applyMotionPreset, applyPresetAttributes, applyStylePreset, NOTHING_TO_APPLY, WHOLE_STYLE_APPLIED } from './presetApply.ts';
import { harbourTitle } from '../testing/harbourTitle.ts';
import { motionPresetFromClip, presetFileName, presetSampleText, proposedMotionName, proposedStyleName, stylePresetFromClip } from './presetSave.ts';

const CONTEXT = { canvasSize: { width: 1920, height: 1080 }, fps: 30 };

const title = (overrides: Partial<Clip> = {}): Clip =>
  harbourTitle({ textStyle: normalizeTextStyle({ fontSize: 80, color: '#ffffff', xPercent: 20, yPercent: 75, widthPercent: 40 }), ...overrides });

const plainPreset = normalizeTextStylePreset(
  {
    presetId: 'text_style_gold',
    presetName: '金色',
    style: {
      fontSize: 120,
      color: '#ffcc00',
      fontFamily: 'Serif',
      xPercent: 50,
      yPercent: 10,
      widthPercent: 90,
      strokes: [{ enabled: true, width: 6, color: '#000000' }],
    },
    advancedText: { extrusionEnabled: true, extrusionDepth: 12 },
  },
  0,
);

describe('applying a style preset', () => {
  it('on the selected characters adds one run labelled with the preset name and leaves the base style alone', () => {
    const clip = title();
    const outcome = applyStylePreset(plainPreset, clip, { startOffset: 2, endOffset: 5 }, CONTEXT);
    expect(outcome.changed).toBe(true);
    expect(outcome.clip.textRuns).toHaveLength(1);
    expect(outcome.clip.textRuns).toMatchObject([{ startOffset: 2, endOffset: 5, label: '金色', style: { color: '#ffcc00', fontSize: 120, fontFamily: 'Serif' } }]);
    expect(outcome.clip.textStyle).toBe(clip.textStyle);
  });

  it('whole and without a recipe keeps the position and wrap width and takes every other key and the 3D text', () => {
    const outcome = applyStylePreset(plainPreset, title(), null, CONTEXT);
    expect(outcome.clip.textStyle).toEqual(normalizeTextStyle({ ...plainPreset.style, xPercent: 20, yPercent: 75, widthPercent: 40 }));
    expect(outcome.clip.advancedText).toMatchObject({ extrusionEnabled: true, extrusionDepth: 12 });
    // A clip whose style names no position takes the preset's.
    const bare = applyStylePreset(plainPreset, title({ textStyle: undefined }), null, CONTEXT);
    expect(bare.clip.textStyle).toMatchObject({ xPercent: 50, yPercent: 10, widthPercent: 90 });
  });

  it('with a recipe goes through the library apply and says so', () => {
    const source = title({ textStyle: normalizeTextStyle({ fontSize: 64, color: '#00ff88' }) });
    const saved = stylePresetFromClip(source, '綠字', CONTEXT.canvasSize, 30);
    expect(saved.recipe).toBeDefined();
    const outcome = applyStylePreset(saved, title(), undefined, CONTEXT);
    expect(outcome).toMatchObject({ changed: true, message: WHOLE_STYLE_APPLIED });
    expect(outcome.clip.textStyle).toMatchObject({ color: '#00ff88', fontSize: 64 });
    expect(outcome.clip.text).toBe('夜裡的港口很安靜');
  });
});

describe('applying chosen attributes', () => {
  it('copies only the checked groups of a plain preset', () => {
    const outcome = applyPresetAttributes(plainPreset, title(), ['color'], CONTEXT);
    expect(outcome.clip.textStyle).toMatchObject({ color: '#ffcc00', fontSize: 80, fontFamily: title().textStyle!.fontFamily });
  });

  it('reports that nothing applies when a recipe preset gets no groups', () => {
    const saved = stylePresetFromClip(title({ textStyle: normalizeTextStyle({ color: '#00ff88' }) }), '綠字', CONTEXT.canvasSize, 30);
    const clip = title();
    expect(applyPresetAttributes(saved, clip, [], CONTEXT)).toEqual({ clip, changed: false, message: NOTHING_TO_APPLY });
  });
});

it('a motion preset replaces the enter and exit animations, normalised', () => {
  const motion = normalizeTextMotionPreset(
    { presetName: '彈入', enterAnimation: { enabled: true, type: 'fadeIn', durationFrames: 12 }, exitAnimation: { enabled: false } },
    0,
  );
  const next = applyMotionPreset(motion, title());
  expect(next.enterAnimation).toEqual(motion.enterAnimation);
  expect(next.exitAnimation).toEqual(motion.exitAnimation);
});

describe('saving from a clip', () => {
  it.each([
    ['the text, trimmed and cut to 18 characters', { text: '  一二三四五六七八九十一二三四五六七八九十  ' }, '一二三四五六七八九十一二三四五六七八'],
    ['the label when the text is blank', { text: '   ', label: '片名' }, '片名'],
    ['the default when both are blank', { text: '', label: '' }, '文字樣式'],
  ])('samples %s', (_name, overrides, want) => {
    expect(presetSampleText(title(overrides), '文字樣式')).toBe(want);
  });

  it('proposes the label for a style and the label with " Motion" for a motion', () => {
    expect(proposedStyleName(title())).toBe('港口');
    expect(proposedMotionName(title())).toBe('港口 Motion');
    expect(proposedStyleName(title({ label: ' ' }))).toBe('文字樣式');
    expect(proposedMotionName(title({ label: '' }))).toBe('文字動作 Motion');
  });

  it('keeps the canvas, 3D text and animations of the clip', () => {
    const clip = title({ advancedText: { extrusionEnabled: true, extrusionDepth: 5 }, enterAnimation: { enabled: true, type: 'fadeIn' } });
    const style = stylePresetFromClip(clip, '港口樣式', { width: 1280, height: 720 }, 24, new Date('2026-12-19T00:00:00Z'));
    expect(style).toMatchObject({
      presetName: '港口樣式',
      designCanvas: { width: 1280, height: 720 },
      advancedText: { extrusionDepth: 5 },
      createdAt: '2026-12-19T00:00:00.000Z',
    });
    expect(style.preview.sampleText).toBe('夜裡的港口很安靜');
    const motion = motionPresetFromClip(clip, '港口 Motion');
    expect(motion.enterAnimation).toMatchObject({ enabled: true, type: 'fadeIn' });
    expect(motion.preview.sampleText).toBe('夜裡的港口很安靜');
  });
});

it.each([
  ['a/b:c', 'style', 'a-b-c.textstyle.json'],
  ['  ', 'style', 'text-style.textstyle.json'],
  ['x\\\\*?"<>|y', 'motion', 'x-y.textmotion.json'],
  [' 港口 ', 'motion', '港口.textmotion.json'],
] as const)('the file name of "%s" (%s) is %s', (name, kind, want) => {
  expect(presetFileName(name, kind)).toBe(want);
});

describe('the apply dialog preview', () => {
  it.each([
    ['#0af', 0.5, 'rgba(0, 170, 255, 0.500)'],
    ['#0af8', 2, 'rgba(0, 170, 255, 1.000)'],
    ['#12AB34', -1, 'rgba(18, 171, 52, 0.000)'],
    ['#12ab34cc', 0.25, 'rgba(18, 171, 52, 0.250)'],
    ['rgba(1, 2, 3, 0.5)', 0.1, 'rgba(1, 2, 3, 0.5)'],
    ['#12345', 0.5, '#12345'],
  ])('%s at %s is %s', (color, opacity, want) => {
    expect(colorWithOpacity(color, opacity)).toBe(want);
  });

  it('draws strokes, shadows, glow and box in plain styling, in order', () => {
    const style = applyPreviewStyle({
      fontSize: 10,
      letterSpacing: 2,
      strokes: [
        { enabled: true, width: 12, color: '#ff0000', opacity: 1 },
        { enabled: false, width: 4, color: '#00ff00' },
        { enabled: true, width: 3, color: '#0000ff', opacity: 0.5 },
      ],
      shadows: [{ enabled: true, color: '#000000', opacity: 0.5, blur: -4, x: 3, y: 4, intensity: 1.5 }],
      glow: { enabled: true, color: '#ffffff', intensity: 2.2, blur: 9, opacity: 1 },
      backgroundBox: { enabled: true, color: '#112233', opacity: 0.8, borderRadius: 6, paddingX: 10, paddingY: 4 },
    });
    expect(style).toMatchObject({
      fontSize: '14px',
      letterSpacing: '2px',
      WebkitTextStroke: '8px rgba(255, 0, 0, 1.000)',
      padding: '4px 10px',
      borderRadius: '6px',
      background: 'rgba(17, 34, 51, 0.800)',
    });
    expect(style.textShadow).toBe(
      [
        '3px 4px 0px rgba(0, 0, 0, 0.500)',
        '3px 4px 0px rgba(0, 0, 0, 0.250)',
        ...Array(3).fill('0px 0px 9px rgba(255, 255, 255, 1.000)'),
        ...Array(2).fill('0px 0px 3px rgba(0, 0, 255, 0.500)'),
      ].join(', '),
    );
  });
});
