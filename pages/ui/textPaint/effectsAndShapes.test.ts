import { describe, expect, it } from 'vitest';
import { effectVisibility, setEffectVisible, toggleEffectVisible, unhideEffect } from './effectVisibility.ts';
import { GlyphShapeBox, glyphShapeFactors } from './glyphShape.ts';
import { LightWipeFilters, lightWipeFilterUrl } from './lightWipe.ts';
import { designScaleFactor, scaleCssPixels, scaleStyle } from './scaleStyle.ts';
import { toMarkup } from './markup.ts';

describe('effect visibility', () => {
  it('leaves a clip without an enter animation untouched when hiding it', () => {
    const clip = { textStyle: { fontSize: 40 } };
    expect(setEffectVisible(clip, 'enter', false)).toBe(clip);
  });

  it('records a hidden frame even when the clip has no box', () => {
    const hidden = setEffectVisible({ textStyle: {} }, 'frame', false);
    expect(hidden.textStyle).toEqual({ hiddenEffects: ['backgroundBox'] });
    expect(effectVisibility(hidden, 'frame')).toEqual({ used: true, visible: false });
  });

  it('switches a record off when hiding and back on when showing, dropping an empty list', () => {
    const clip = { textStyle: { hiddenEffects: [] }, exitAnimation: { enabled: true, preset: 'fade' } };
    const hidden = toggleEffectVisible(clip, 'exit');
    expect(hidden.exitAnimation).toEqual({ enabled: false, preset: 'fade' });
    expect(hidden.textStyle).toEqual({ hiddenEffects: ['motion:exit'] });
    const shown = toggleEffectVisible(hidden, 'exit');
    expect(shown.exitAnimation).toEqual({ enabled: true, preset: 'fade' });
    expect(shown.textStyle).toEqual({});
  });

  it('hides the fill through the list only and unhides without touching records', () => {
    const hidden = setEffectVisible({ textStyle: {} }, 'fill', false);
    expect(effectVisibility(hidden, 'fill')).toEqual({ used: true, visible: false });
    expect(unhideEffect(hidden, 'fill').textStyle).toEqual({});
    expect(effectVisibility({ textStyle: {} }, 'sound')).toEqual({ used: false, visible: false });
  });
});

describe('glyph shape', () => {
  it('draws no wrapper for a neutral shape', () => {
    expect(glyphShapeFactors({ widthPercent: 100, heightPercent: 100, slant: 0 })).toBeUndefined();
    expect(GlyphShapeBox(undefined, { width: 10, height: 10 }, ['x'])).toEqual(['x']);
  });

  it('sizes the box to the shaped text and slants from the top-left corner', () => {
    const factors = glyphShapeFactors({ widthPercent: 150, heightPercent: 50, slant: 45 });
    const [box] = GlyphShapeBox(factors, { width: 100, height: 40 }, ['x']);
    const markup = toMarkup(box);
    expect(markup).toContain('width: 170px; height: 20px');
    expect(markup).toContain('translateX(20px) skewX(-45deg) scale(1.5, 0.5)');
  });
});

describe('light wipe', () => {
  it.each([0, 1, Number.NaN])('draws no filter at progress %s', (progress) => {
    expect(lightWipeFilterUrl('a', { progress })).toBeUndefined();
    expect(LightWipeFilters('a', [{ progress }])).toBeUndefined();
  });

  it('names the filter by the cleaned prefix, progress and intensity and defines it once', () => {
    expect(lightWipeFilterUrl('clip #1', { progress: 0.5, intensity: 40 })).toBe('url(#clip1-wipe-50000-4000)');
    const markup = toMarkup(
      LightWipeFilters('clip #1', [
        { progress: 0.5, intensity: 40 },
        { progress: 0.5, intensity: 40 },
      ])!,
    );
    expect(markup.match(/<filter /g)).toHaveLength(1);
  });
});

describe('design scaling', () => {
  it.each([
    [{ width: 3840, height: 2160 }, { width: 1920, height: 1080 }, 0.5],
    [{ width: 3840, height: 2160 }, { width: 1280, height: 720 }, 0.3333],
    [{ width: 3840, height: 2160 }, { width: 15360, height: 8640 }, 2],
    [{ width: 100, height: 0 }, { width: 1, height: 1080 }, 0.5],
    [{ width: 100, height: 1080 }, { width: 1, height: -5 }, 1],
  ])('scales %o onto %o by %s', (design, target, want) => {
    expect(designScaleFactor(design, target)).toBe(want);
  });

  it('scales pixel lengths in transform and filter texts', () => {
    expect(scaleCssPixels('translate(10px, -3.5px) blur(.5px) rotate(4deg)', 2)).toBe('translate(20px, -7px) blur(1px) rotate(4deg)');
    expect(scaleCssPixels('translate(10px)', 1)).toBe('translate(10px)');
  });

  it('scales the lengths of a style, rounding as stored', () => {
    const scaled = scaleStyle(
      {
        fontSize: 101,
        strokes: [{ id: 's', width: 5, offsetX: 3 }],
        shadows: [{ id: 'a', blur: 7, x: 1, y: 2 }],
        backgroundBox: { paddingX: 13, borderWidth: 3 },
        callout: { width: 33, height: 21 },
      },
      1 / 3,
    );
    expect(scaled.fontSize).toBe(34);
    expect(scaled.strokes[0]).toMatchObject({ width: 1.67, offsetX: 1 });
    expect(scaled.shadows?.[0]).toMatchObject({ blur: 2.33, x: 0.33, y: 0.67 });
    expect(scaled.backgroundBox).toMatchObject({ paddingX: 4.33, borderWidth: 1 });
  });
});
