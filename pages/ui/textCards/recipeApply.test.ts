import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { applyRecipePreset, resolveRecipeForCanvas, type RecipePreset } from './recipeApply.ts';

const recipe = (extra: object = {}) => ({
  schemaVersion: 1,
  authorFps: 30,
  motion: {
    enter: { enabled: true, type: 'fadeIn', durationFrames: 18, delayFrames: 0, startOffsetFrames: 0 },
    exit: { enabled: true, type: 'fadeOut', durationFrames: 18, delayFrames: 0, startOffsetFrames: 0 },
    loop: { enabled: true, type: 'pulse', periodFrames: 48 },
  },
  sound: { enabled: false, offsetFrames: 0 },
  dynamicCaption: { mode: 'karaoke' },
  graphicLayers: [{ id: 'tag', name: '標籤', text: '小標', style: { fontSize: 100, xPercent: 50, yPercent: 40 } }],
  stickers: [],
  textRunRules: [{ id: 'hot', kind: 'literal', text: '好', style: { color: '#ff0000' } }],
  layoutVariants: { portrait: { designCanvas: { width: 2160, height: 3840 }, style: { fontSize: 300 }, graphicLayers: [] } },
  dependencies: { fonts: [] },
  ...extra,
});

const preset = (extra: Partial<RecipePreset> = {}): RecipePreset => ({
  style: { fontSize: 160, strokes: [{ id: 'edge', enabled: true, color: '#000000', width: 20, opacity: 1, order: 0, position: 'outside' }], xPercent: 50, yPercent: 60 },
  designCanvas: { width: 3840, height: 2160 },
  recipe: recipe(),
  ...extra,
});

const clip = (extra: object = {}) =>
  ({
    id: 'c',
    label: '好好吃',
    text: '好好吃',
    trackId: 't',
    assetId: 'a',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 45,
    source: 'user',
    textStyle: { fontSize: 80, xPercent: 50, yPercent: 80 },
    ...extra,
  }) as unknown as Clip;

describe('recipe presets', () => {
  it.each([
    ['landscape', { width: 1920, height: 1080 }, 0.5, 80, 1],
    ['portrait uses its variant', { width: 1080, height: 1920 }, 0.5, 150, 0],
  ])('resolves for a %s canvas', (_name, canvas, scale, fontSize, layerCount) => {
    const resolved = resolveRecipeForCanvas(preset(), canvas);
    expect(resolved.scale).toBe(scale);
    expect(resolved.style.fontSize).toBe(fontSize);
    expect(resolved.layers).toHaveLength(layerCount);
  });

  it('scales the extrusion with the font size', () => {
    const resolved = resolveRecipeForCanvas(preset({ advancedText: { extrusionEnabled: true, extrusionDepth: 20 } }), { width: 1920, height: 1080 });
    expect(resolved.advancedText?.extrusionDepth).toBe(10);
  });

  it('applies partially without the font size by halving the preset lengths for a clip half its size', () => {
    const applied = applyRecipePreset(preset(), clip(), { width: 3840, height: 2160 }, 30, ['strokes']);
    expect(applied.textStyle?.fontSize).toBe(80);
    expect(applied.textStyle?.strokes[0].width).toBe(10);
    expect(applied.enterAnimation).toBeUndefined();
    expect(applied.textRuns).toBeUndefined();
  });

  it('applies whole: style, motion at the project rate, runs from rules and layers', () => {
    const applied = applyRecipePreset(preset(), clip({ sourceOutFrame: 300 }), { width: 1920, height: 1080 }, 25, 'whole');
    expect(applied.textStyle?.fontSize).toBe(80);
    expect(applied.enterAnimation).toMatchObject({ enabled: true, duration: 0.6 });
    expect((applied.textRuns as { id: string }[]).map((run) => run.id)).toEqual(['hot:0', 'hot:1']);
    expect((applied.textGraphicLayers as { id: string; style: { fontSize: number } }[]).map((layer) => [layer.id, layer.style.fontSize])).toEqual([['tag', 50]]);
    expect(applied.dynamicCaption).toMatchObject({ mode: 'karaoke' });
  });

  it('leaves a clip bound to a text pack and an invalid recipe alone', () => {
    const bound = clip({ textPackBinding: { packId: 'p' } });
    expect(applyRecipePreset(preset(), bound, { width: 1920, height: 1080 }, 30, 'whole')).toBe(bound);
    const plain = clip();
    expect(applyRecipePreset(preset({ recipe: recipe({ schemaVersion: 2 }) }), plain, { width: 1920, height: 1080 }, 30, 'whole')).toBe(plain);
  });

  it.each([
    ['1.5 s is too short for 0.6 s in and out', 45, false],
    ['3 s leaves time to read', 90, true],
  ])('a whole caption preset on a short clip: %s', (_name, frames, kept) => {
    const applied = applyRecipePreset(preset({ catalog: { role: 'caption' } }), clip({ sourceOutFrame: frames }), { width: 3840, height: 2160 }, 30, 'whole');
    expect(applied.enterAnimation).toMatchObject({ enabled: kept });
    expect(applied.exitAnimation).toMatchObject({ enabled: kept });
    expect(applied.loopAnimation).toMatchObject({ enabled: kept });
    expect(applied.dynamicCaption).toMatchObject({ mode: kept ? 'karaoke' : 'off' });
  });
});
