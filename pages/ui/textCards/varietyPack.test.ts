import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { applyRecipePreset, type RecipePreset } from './recipeApply.ts';
import { isValidRecipe } from './styleRecipes.ts';
import { allPackPresets, refreshSavedPresets, varietyPackPresets } from './varietyPack.ts';

describe('variety pack', () => {
  it('has nine presets with valid recipes, handed out as fresh copies', () => {
    const presets = varietyPackPresets();
    expect(presets.map((preset) => preset.id)).toEqual(Array.from({ length: 9 }, (_, index) => `korvel4k_variety_pack_0${index + 1}`));
    expect(presets.every((preset) => isValidRecipe(preset.recipe))).toBe(true);
    expect(presets[0].style).toMatchObject({
      gradient: { enabled: true, colors: ['#fff3a0', '#ffd34e', '#ff9d1e'] },
      strokes: [{ color: '#6e2f10' }, { color: '#fff0c8' }],
    });
    expect(presets[0].catalog).toEqual({ categoryId: 'legacy-variety', role: 'emphasis', ordinal: 1 });
    (presets[0].style as { fontSize: number }).fontSize = 1;
    expect((varietyPackPresets()[0].style as { fontSize: number }).fontSize).toBe(252);
    expect(allPackPresets()).toHaveLength(9);
    const library = { textStyles: [] };
    expect(refreshSavedPresets(library)).toBe(library);
  });

  it('applies preset 09 on a 1080p canvas at half size with its six layers', () => {
    const preset = varietyPackPresets()[8] as RecipePreset;
    const clip = { id: 'c', label: 'x', text: '很亮哦', sourceInFrame: 0, sourceOutFrame: 90, timelineStartFrame: 0 } as unknown as Clip;
    const applied = applyRecipePreset(preset, clip, { width: 1920, height: 1080 }, 30, 'whole');
    expect(applied.textStyle?.fontSize).toBe(200);
    expect(applied.textGraphicLayers).toHaveLength(6);
  });
});
