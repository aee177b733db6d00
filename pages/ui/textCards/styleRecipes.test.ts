import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import {
  clipMotionToRecipe,
  isPopStyleId,
  isValidRecipe,
  normalizeRecipe,
  pruneStalePresets,
  recipeFromClip,
  recipeMotionToClip,
  stableJson,
  textRunsFromRules,
} from './styleRecipes.ts';

const recipe = (extra: object = {}) => ({
  schemaVersion: 1,
  authorFps: 30,
  motion: {
    enter: { enabled: true, type: 'fadeIn', durationFrames: 12, delayFrames: 0, startOffsetFrames: 0 },
    exit: { enabled: false, type: 'fadeOut', durationFrames: 9, delayFrames: 0, startOffsetFrames: 0 },
    loop: { enabled: false, type: 'pulse', periodFrames: 48 },
  },
  sound: { enabled: false, offsetFrames: 0 },
  dynamicCaption: { mode: 'off' },
  graphicLayers: [],
  stickers: [],
  textRunRules: [],
  layoutVariants: {},
  dependencies: { fonts: [] },
  ...extra,
});

describe('style recipes', () => {
  it.each([
    ['a complete recipe', recipe(), true],
    ['schema version 2', recipe({ schemaVersion: 2 }), false],
    ['fractional frames', recipe({ motion: { ...recipe().motion, enter: { ...recipe().motion.enter, durationFrames: 1.5 } } }), false],
    ['no font list', recipe({ dependencies: {} }), false],
  ])('%s is valid: %s', (_name, value, valid) => {
    expect(isValidRecipe(value)).toBe(valid);
  });

  it('turns frames at the author rate into whole frames of the project', () => {
    const motion = recipeMotionToClip(recipe().motion, 30, 25);
    expect(motion.enterAnimation.duration).toBe(0.4);
    expect(motion.loopAnimation.duration).toBe(1.6);
    const back = clipMotionToRecipe(motion, 25);
    expect(back.enter.durationFrames).toBe(10);
    expect(back.loop.periodFrames).toBe(40);
  });

  it('makes runs from rules: a prefix once, literals everywhere, line prefixes at line starts', () => {
    const runs = textRunsFromRules('哈哈\n哈囉 哈', [
      { id: 'p', kind: 'prefix', text: '哈哈', style: { color: '#f00' } },
      { id: 'l', kind: 'literal', text: '哈', style: { fontWeight: '900' } },
      { kind: 'linePrefix', text: '哈囉', style: {} },
    ]);
    expect(runs.map((run) => run.id)).toEqual(['p:0', 'l:0', 'l:1', 'l:3', 'l:6', 'rule_2:3']);
  });

  it('names POP entries, compares styles by stable JSON and prunes retired genre presets', () => {
    expect(isPopStyleId('korvel4k_pop_sub_clean')).toBe(true);
    expect(isPopStyleId('korvel4k_variety_pack_01')).toBe(false);
    expect(stableJson({ b: 1, a: undefined, c: [{ y: 2, x: 1 }] })).toBe('{"b":1,"c":[{"x":1,"y":2}]}');
    const library = { textStyles: [{ id: 'korvel4k_genre_old' }, { id: 'korvel4k_genre_kept' }, { id: 'mine' }], textMotions: [] };
    expect(pruneStalePresets(library, new Set(['korvel4k_genre_kept'])).textStyles.map((preset) => preset.id)).toEqual(['korvel4k_genre_kept', 'mine']);
    const clean = { textStyles: [{ id: 'mine' }] };
    expect(pruneStalePresets(clean, new Set())).toBe(clean);
  });

  it('normalises a valid recipe and keeps an invalid one verbatim', () => {
    expect(normalizeRecipe('x')).toBeUndefined();
    const future = recipe({ schemaVersion: 2, extra: { keep: true } });
    const kept = normalizeRecipe(future);
    expect(kept).toEqual(future);
    expect(kept).not.toBe(future);
    const normal = normalizeRecipe(
      recipe({
        sound: { enabled: true, offsetFrames: 600 },
        textRunRules: [
          { kind: 'odd', text: '哈', style: { color: '#ff0000', bogus: 1 } },
          { id: 'x', kind: 'prefix', text: '' },
        ],
        layoutVariants: { portrait: { designCanvas: { width: 1080, height: 1920 }, style: { fontSize: 90 } } },
      }),
    );
    expect(normal?.sound).toMatchObject({ enabled: true, offsetFrames: 150 });
    expect(normal?.textRunRules).toEqual([{ id: 'rule_0', kind: 'literal', text: '哈', style: { color: '#ff0000' } }]);
    expect((normal?.layoutVariants as { portrait: { style: object } }).portrait.style).toEqual({ fontSize: 90 });
    expect(normalizeRecipe(recipe({ layoutVariants: { portrait: { designCanvas: { width: 0, height: 1920 } } } }))?.layoutVariants).toEqual({});
    expect(normalizeRecipe(normal)).toEqual(normal);
  });

  it('builds a recipe from a clip: motion in frames, runs as literal rules, its font as the dependency', () => {
    const clip = {
      id: 'c',
      label: '標題',
      text: '好吃好吃',
      enterAnimation: { enabled: true, type: 'fadeIn', duration: 0.5 },
      textSound: { enabled: true, soundId: 'ding', offsetSeconds: 0.2 },
      textRuns: [{ id: 'r', startOffset: 0, endOffset: 2, style: { color: '#ff0000' } }],
      textStyle: { fontFamily: 'Noto Sans TC', fontWeight: '900' },
    } as unknown as Clip;
    const built = recipeFromClip(clip, '我的樣式', 25);
    expect(isValidRecipe(built)).toBe(true);
    expect(built?.authorFps).toBe(25);
    expect((built?.motion as { enter: object }).enter).toMatchObject({ enabled: true, type: 'fadeIn', durationFrames: 13 });
    expect(built?.sound).toMatchObject({ enabled: true, soundId: 'ding', offsetFrames: 5 });
    expect(built?.textRunRules).toEqual([{ id: 'rule_0', kind: 'literal', text: '好吃', style: { color: '#ff0000' } }]);
    expect(built?.dependencies).toEqual({ fonts: [{ family: 'Noto Sans TC', weight: '900', source: '使用者現有字型', license: '使用者保留原字型授權' }] });
    const bare = recipeFromClip({ id: 'b', label: 'x', text: 'x' } as unknown as Clip, 'x');
    expect(bare?.sound).toMatchObject({ enabled: false, soundId: 'pop', volume: 0 });
  });
});
