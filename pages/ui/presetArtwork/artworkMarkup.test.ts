import { describe, expect, it } from 'vitest';
import { isRecord } from '../../../project/ui/model/records.ts';
import { varietyPackPresets } from '../textCards/varietyPack.ts';
import { artworkText, designCanvasOf, hasDrawableRecipe, layersMarkup, letterbox, recipeArtworkLayers, stylePreviewLayers, type ArtworkPreset } from './artworkMarkup.ts';

// The variety pack's ninth preset: a recipe with graphic layers (sparks) and animations.
function varietyPreset(ordinal: number): ArtworkPreset {
  const raw = varietyPackPresets()[ordinal - 1] as Record<string, unknown>;
  return { ...raw, presetId: String(raw.id), presetName: String(raw.presetName) } as ArtworkPreset;
}

describe('preset artwork', () => {
  it('letterboxes the design canvas into the box, centred', () => {
    expect(letterbox({ width: 3840, height: 2160 }, { width: 112, height: 62 })).toEqual({
      canvas: { width: 3840, height: 2160 },
      scale: 62 / 2160,
      width: (3840 * 62) / 2160,
      height: 62,
      left: (112 - (3840 * 62) / 2160) / 2,
      top: 0,
    });
    // A tall canvas in a wide box stands in the middle.
    const tall = letterbox({ width: 1080, height: 1920 }, { width: 112, height: 62 });
    expect(tall.height).toBeCloseTo(62);
    expect(tall.left).toBeCloseTo((112 - (1080 * 62) / 1920) / 2);
  });

  it.each([
    ['no canvas', undefined, { width: 3840, height: 2160 }],
    ['a zero side', { width: 1920, height: 0 }, { width: 3840, height: 2160 }],
    ['its own canvas', { width: 1080, height: 1920 }, { width: 1080, height: 1920 }],
  ])('design canvas with %s', (_name, designCanvas, want) => {
    expect(designCanvasOf({ presetId: 'p', presetName: 'P', designCanvas })).toEqual(want);
  });

  it('draws a recipe with its graphic layers held still: animations off, caption highlight off', () => {
    const preset = varietyPreset(9);
    expect(hasDrawableRecipe(preset)).toBe(true);
    const layers = recipeArtworkLayers(preset);
    expect(layers.length).toBeGreaterThan(1);
    expect(layers[0].id).toBe(preset.presetId);
    expect(layers[0].text).toBe(artworkText(preset));
    for (const layer of layers) {
      for (const key of ['enterAnimation', 'loopAnimation', 'exitAnimation']) {
        const animation = layer[key];
        if (animation !== undefined) expect(isRecord(animation) && animation.enabled).toBe(false);
      }
      if (isRecord(layer.dynamicCaption)) expect(layer.dynamicCaption.mode).toBe('off');
    }
    const markup = layersMarkup(layers, letterbox(designCanvasOf(preset), { width: 112, height: 62 }));
    expect(markup).toContain(String(artworkText(preset)[0]));
  });

  it('falls back to the name when the sample is blank, and an invalid recipe is not drawn as one', () => {
    const preset: ArtworkPreset = { presetId: 'mine', presetName: '我的藍字', style: { color: '#0000ff' }, recipe: { schemaVersion: 2 }, preview: { sampleText: '  ' } };
    expect(artworkText(preset)).toBe('我的藍字');
    expect(hasDrawableRecipe(preset)).toBe(false);
  });

  it('a style preview centres the whole line on a canvas of the box shape', () => {
    const { layers, canvas } = stylePreviewLayers('一二三四五六七八九十', { fontSize: 100, yPercent: 82 }, undefined, { width: 112, height: 62 });
    expect(canvas.width / canvas.height).toBeCloseTo(112 / 62, 2);
    // Ten characters of 100 px fit across with room to spare.
    expect(canvas.width).toBeGreaterThan(1000);
    expect(layers[0].textStyle).toMatchObject({ xPercent: 50, yPercent: 50, fontSize: 100 });
    // A short sample keeps its line at a good part of the height.
    const short = stylePreviewLayers('字', { fontSize: 100 }, undefined, { width: 112, height: 62 });
    expect(100 / short.canvas.height).toBeGreaterThan(0.4);
  });
});
