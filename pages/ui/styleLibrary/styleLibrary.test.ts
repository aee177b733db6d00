import { describe, expect, it, vi } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { normalizeTextPack } from '../textPacks/textPack.ts';
import { LOOK_GROUPS } from '../textCards/graphicLayers.ts';
import { varietyPackPresets } from '../textCards/varietyPack.ts';
import {
  applyStyleLibraryItem,
  WARN_CHARACTERS_SELECTED,
  WARN_PACK_PROTECTED_RANGE,
  WARN_SHORT_CAPTION,
  WARN_SHORT_CAPTION_MOTION,
  WARN_UNSUPPORTED_RECIPE,
} from './applyStyleLibraryItem.ts';
import { applyCaptionTemplate, captionGroupClipIds, type CaptionTemplate } from './captionTemplates.ts';
import { defaultCaptionSettingsLine } from './defaultCaptionStyle.ts';
import { projectStyleLibraryItems } from './projectStyleLibrary.ts';
import { srtImportCaptionStyle, srtImportMessage } from './srtImportCaptionStyle.ts';
import { normalizeStyleApplyScope, resolveApplyScope } from './styleApplyScope.ts';
import { buildStyleCategoryCatalog } from './styleCategories.ts';
import {
  buildStyleLibraryItems,
  countStyleLibraryItems,
  filterStyleLibraryItems,
  isStyleLibraryItemShown,
  styleLibraryItemCategory,
  type StyleLibraryItem,
  type StyleLibraryPreset,
} from './styleLibraryItems.ts';
import { createStyleLibraryPrefsStore, normalizeStyleLibraryPrefs, type StyleLibraryPrefsEnvironment } from './styleLibraryPrefs.ts';
import { styleLibraryTargets } from './styleLibraryTargets.ts';

const CANVAS_4K = { width: 3840, height: 2160 };

function preset(presetId: string, extra: Omit<Partial<StyleLibraryPreset>, 'style'> & { readonly style?: unknown } = {}): StyleLibraryPreset {
  const { style, ...rest } = extra;
  return {
    presetId,
    presetName: presetId,
    style: normalizeTextStyle(style ?? {}),
    preview: { sampleText: '文字', thumbnailSvg: 'data:stored', summary: [] },
    ...rest,
  };
}

const items = (...presets: StyleLibraryPreset[]): StyleLibraryItem[] => buildStyleLibraryItems({ captionTemplates: [], stylePresets: presets, packs: [] });

function clip(id: string, extra: Partial<Clip> = {}): Clip {
  return {
    id,
    assetId: 'asset_text',
    trackId: 'v2',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: '文字',
    text: '文字內容',
    source: 'user',
    textStyle: normalizeTextStyle({ fontSize: 60, xPercent: 30, yPercent: 20, widthPercent: 40 }),
    ...extra,
  };
}

const strokeStyle = { fontSize: 120, color: '#00ff00', strokes: [{ id: 's1', enabled: true, color: '#000000', width: 10, opacity: 1 }], xPercent: 50, yPercent: 80 };

describe('the style library list', () => {
  it('lists presets as built-in or mine by id and packs after them, with their search words', () => {
    const pack = normalizeTextPack({ schemaVersion: 1, id: 'user-text-pack-pp', name: '綜藝包', tags: ['字幕'], collection: '夏日', payload: { style: {} } });
    const list = buildStyleLibraryItems({
      captionTemplates: [],
      stylePresets: [preset('korvel4k_style_quote_light', { preview: { sampleText: '範例', summary: ['PingFang 60px', 'Weight 800'] } }), preset('text_style_1')],
      packs: [pack],
    });
    expect(list.map((item) => [item.id, item.source, item.detail])).toEqual([
      ['builtin:korvel4k_style_quote_light', 'builtin', 'PingFang 60px'],
      ['mine:text_style_1', 'mine', ''],
      ['pack:user-text-pack-pp', 'pack', '夏日'],
    ]);
    expect(list[0].searchText).toBe('korvel4k_style_quote_light 範例 PingFang 60px Weight 800');
    expect(list[2].searchText).toBe('綜藝包 夏日 字幕 文字樣式 進退場 字卡 pack');
    expect(countStyleLibraryItems(list)).toEqual({ caption: 0, builtin: 1, pack: 1, mine: 1 });
    expect(styleLibraryItemCategory(list[2])).toBe('legacy-subtitle');
  });

  it("draws the thumbnail of a preset without a stored one and lists a project's presets", () => {
    const [item] = items(preset('text_style_t', { preview: { sampleText: '樣本', summary: [] } }));
    expect(item.thumbnailSvg).toMatch(/^data:image\/svg\+xml;utf8,/);
    expect(decodeURIComponent(item.thumbnailSvg)).toContain('樣本');
    const project = projectStyleLibraryItems({ ...createNewProject(new Date(0)) }, []);
    expect(project.length).toBeGreaterThan(0);
    expect(project.every((entry) => entry.source === 'builtin')).toBe(true);
  });

  it.each([
    ['two words', '青 綠', '青綠發光'],
    ['one word over a middle dot', '青綠', '青·綠'],
    ['one word over a blank', '青綠', '青 綠'],
    ['upper case', 'NEON', 'neon 字'],
  ])('finds an entry by %s', (_name, query, name) => {
    const list = items(preset('text_style_a', { presetName: name }), preset('text_style_b', { presetName: '紅色' }));
    expect(filterStyleLibraryItems(list, 'all', query, { favoriteIds: [], recentIds: [] }).map((item) => item.name)).toEqual([name]);
  });

  it('keeps the recent tab in the order of use and the other tabs in list order', () => {
    const list = items(preset('korvel4k_a'), preset('text_style_b'), preset('text_style_c'));
    const prefs = { favoriteIds: ['mine:text_style_c', 'builtin:korvel4k_a'], recentIds: ['mine:text_style_c', 'builtin:korvel4k_a'] };
    expect(filterStyleLibraryItems(list, 'recent', '', prefs).map((item) => item.id)).toEqual(['mine:text_style_c', 'builtin:korvel4k_a']);
    expect(filterStyleLibraryItems(list, 'favorite', '', prefs).map((item) => item.id)).toEqual(['builtin:korvel4k_a', 'mine:text_style_c']);
    expect(filterStyleLibraryItems(list, 'mine', '', prefs).map((item) => item.id)).toEqual(['mine:text_style_b', 'mine:text_style_c']);
  });

  it.each<[string, StyleLibraryPreset, string | undefined, boolean]>([
    ['a catalogue id that is not a text', preset('text_style_x', { catalog: { categoryId: 7 } }), 'unknown-category', false],
    ['a catalogue without id', preset('text_style_x', { catalog: {} }), 'unknown-category', false],
    ['a user preset without catalogue', preset('text_style_x'), undefined, true],
    ['a scene impact preset', preset('korvel4k_pop_scene_impact_comic'), 'legacy-variety', true],
    ['a scene caption preset', preset('korvel4k_pop_scene_caption_clear'), 'legacy-subtitle', true],
    ['another scene preset', preset('korvel4k_pop_scene_vlog_diary'), 'legacy-scene', true],
    ['a neon preset', preset('korvel4k_pop_neon_pink'), 'legacy-neon', true],
    ['a style in the key table', preset('korvel4k_style_cta_box'), 'legacy-emphasis', true],
    ['a style outside the key table', preset('korvel4k_style_nothing'), undefined, true],
    ['a category outside the catalogue', preset('text_style_x', { catalog: { categoryId: 'legacy-other' } }), 'legacy-other', false],
  ])('files %s', (_name, entry, category, shown) => {
    const [item] = items(entry);
    expect(styleLibraryItemCategory(item)).toBe(category);
    expect(isStyleLibraryItemShown(item, ['legacy-title', 'legacy-emphasis', 'legacy-variety', 'legacy-scene', 'legacy-neon', 'legacy-subtitle'])).toBe(shown);
  });

  it('hides every categorised entry under an empty visible list', () => {
    const list = items(preset('korvel4k_style_cta_box'), preset('text_style_x'));
    expect(filterStyleLibraryItems(list, 'all', '', { favoriteIds: [], recentIds: [], visibleCategoryIds: [] }).map((item) => item.id)).toEqual(['mine:text_style_x']);
  });

  it('refuses a catalogue with an id twice', () => {
    expect(() => buildStyleCategoryCatalog([{ id: 's', name: 's', categories: [{ id: 'legacy-title', label: 'x' }] }])).toThrow('樣式分類ID重複');
  });
});

describe('the preferences record', () => {
  it.each<[string, unknown, readonly string[], readonly string[]]>([
    [
      'a visible list of one without known ids',
      { visibleCategoryIds: ['legacy-scene'] },
      ['legacy-scene', 'legacy-title', 'legacy-emphasis'],
      ['legacy-scene', 'legacy-variety', 'legacy-neon', 'legacy-label', 'legacy-subtitle', 'legacy-other', 'legacy-title', 'legacy-emphasis'],
    ],
    [
      'an empty visible list',
      { visibleCategoryIds: [], knownCategoryIds: [] },
      [],
      ['legacy-title', 'legacy-emphasis', 'legacy-variety', 'legacy-scene', 'legacy-neon', 'legacy-label', 'legacy-subtitle'],
    ],
    [
      'not an object',
      'x',
      ['legacy-title', 'legacy-emphasis', 'legacy-variety', 'legacy-scene', 'legacy-neon', 'legacy-label', 'legacy-subtitle'],
      ['legacy-title', 'legacy-emphasis', 'legacy-variety', 'legacy-scene', 'legacy-neon', 'legacy-label', 'legacy-subtitle'],
    ],
  ])('reveals new categories for %s', (_name, stored, visible, known) => {
    const prefs = normalizeStyleLibraryPrefs(stored);
    expect(prefs.visibleCategoryIds).toEqual(visible);
    expect(prefs.knownCategoryIds).toEqual(known);
  });

  it('keeps distinct non-blank ids, cut to their limits, and known partial groups only', () => {
    const prefs = normalizeStyleLibraryPrefs({
      favoriteIds: ['a', 'a', ' ', 3, 'b'],
      recentIds: Array.from({ length: 20 }, (_, index) => `r${index}`),
      defaultCaptionItemId: '  ',
      partialAttributes: ['glow', 'nonsense', 'color'],
    });
    expect(prefs.favoriteIds).toEqual(['a', 'b']);
    expect(prefs.recentIds).toHaveLength(12);
    expect(prefs.defaultCaptionItemId).toBeNull();
    expect(prefs.partialAttributes).toEqual(['glow', 'color']);
  });
});

function memoryEnvironment(desktop = true) {
  let stored: unknown;
  let readable = true;
  const sent: unknown[] = [];
  const handlers: { desktop?: (payload: unknown) => void; storage?: (value: unknown) => void } = {};
  const stops = { desktop: 0, storage: 0 };
  const environment: StyleLibraryPrefsEnvironment = {
    read: () => stored,
    readable: () => readable,
    write: (record) => void (stored = structuredClone(record)),
    isDesktop: () => desktop,
    send: (payload) => void sent.push(payload),
    listenDesktop: (handler) => {
      handlers.desktop = handler;
      return Promise.resolve(() => void (stops.desktop += 1));
    },
    listenStorage: (handler) => {
      handlers.storage = handler;
      return () => void (stops.storage += 1);
    },
  };
  return {
    environment,
    sent,
    handlers,
    stops,
    setStored: (value: unknown) => void (stored = value),
    setReadable: (value: boolean) => void (readable = value),
    stored: () => stored,
  };
}

describe('the preferences store', () => {
  it('keeps the 12 most recent entries, moving one used again to the front', () => {
    const memory = memoryEnvironment(false);
    const store = createStyleLibraryPrefsStore(memory.environment);
    for (let index = 0; index < 14; index += 1) store.recordUsed(`item${index}`);
    store.recordUsed('item5');
    const { recentIds } = store.snapshot();
    expect(recentIds).toHaveLength(12);
    expect(recentIds.slice(0, 3)).toEqual(['item5', 'item13', 'item12']);
    expect(recentIds).not.toContain('item1');
    expect(memory.sent).toEqual([]);
  });

  it('sends only the changed fields to the other windows and keeps a change another window stored', () => {
    const memory = memoryEnvironment();
    const store = createStyleLibraryPrefsStore(memory.environment);
    const first = store.snapshot();
    memory.setStored({ ...first, favoriteIds: ['other-window'] });
    store.toggleFavorite('mine');
    expect(store.snapshot().favoriteIds).toEqual(['other-window', 'mine']);
    expect(store.snapshot()).not.toBe(first);
    expect(memory.sent).toEqual([{ kind: 'fields-v1', changes: { favoriteIds: ['other-window', 'mine'] } }]);
    store.toggleFavorite('mine');
    store.setDefaultCaptionItem('builtin:x');
    expect(memory.sent.at(-1)).toEqual({ kind: 'fields-v1', changes: { defaultCaptionItemId: 'builtin:x' } });
  });

  it('takes field changes and whole records from other windows while subscribed, and stops listening with the last listener', async () => {
    const memory = memoryEnvironment();
    const store = createStyleLibraryPrefsStore(memory.environment);
    const heard = vi.fn();
    const stopA = store.subscribe(heard);
    const stopB = store.subscribe(() => undefined);
    await Promise.resolve();
    memory.handlers.desktop?.({ kind: 'fields-v1', changes: { recentIds: ['a'], unknownField: 1 } });
    expect(store.snapshot().recentIds).toEqual(['a']);
    expect(heard).toHaveBeenCalledTimes(1);
    memory.handlers.desktop?.({ kind: 'fields-v1', changes: { recentIds: ['a'] } });
    expect(heard).toHaveBeenCalledTimes(1);
    memory.handlers.storage?.(null);
    expect(store.snapshot().recentIds).toEqual([]);
    expect(memory.sent).toEqual([]);
    stopA();
    expect(memory.stops).toEqual({ desktop: 0, storage: 0 });
    stopB();
    expect(memory.stops).toEqual({ desktop: 1, storage: 1 });
  });

  it('keeps the cached record when the stored text does not parse', () => {
    const memory = memoryEnvironment(false);
    const store = createStyleLibraryPrefsStore(memory.environment);
    store.toggleFavorite('a');
    memory.setReadable(false);
    store.toggleFavorite('b');
    expect(store.snapshot().favoriteIds).toEqual(['a', 'b']);
  });
});

describe('the apply scope', () => {
  it.each<[string, unknown, unknown]>([
    ['no record', undefined, { kind: 'partial', attributes: LOOK_GROUPS }],
    ['an unknown mode', { mode: 'x' }, { kind: 'partial', attributes: LOOK_GROUPS }],
    [
      'look and font',
      { mode: 'lookFont' },
      { kind: 'partial', attributes: ['fontFamily', 'fontWeight', 'color', 'mediaFill', 'backgroundColor', 'strokes', 'glow', 'shadow', 'backgroundBox', 'effects'] },
    ],
    ['an empty custom list', { mode: 'custom', custom: [] }, { kind: 'partial', attributes: LOOK_GROUPS }],
    [
      'a custom list out of order with text',
      { mode: 'custom', custom: ['glow', 'x', 'fontSize'], customReplaceText: true },
      { kind: 'partial', attributes: ['fontSize', 'glow'], replaceText: true },
    ],
    ['text replacement given as text', { mode: 'custom', custom: ['glow'], customReplaceText: 'true' }, { kind: 'partial', attributes: ['glow'] }],
  ])('resolves %s', (_name, stored, mode) => {
    expect(resolveApplyScope(normalizeStyleApplyScope(stored))).toEqual(mode);
  });
});

describe('applying an entry', () => {
  const context = { canvasSize: CANVAS_4K, fps: 30 };

  it('whole keeps the clip position, width and character styles', () => {
    const runs = [{ id: 'r', startOffset: 0, endOffset: 2, style: { color: '#ff0000' } }];
    const [item] = items(preset('text_style_w', { style: strokeStyle }));
    const result = applyStyleLibraryItem(item, [clip('a', { textRuns: runs }), clip('b')], ['a', 'a', 'gone'], { kind: 'whole' }, context);
    const [styled, other] = result.nextClips;
    expect(result.changedClipIds).toEqual(['a']);
    expect(styled.textStyle).toMatchObject({ fontSize: 120, color: '#00ff00', xPercent: 30, yPercent: 20, widthPercent: 40 });
    expect(styled.textRuns).toEqual(runs);
    expect(other).toBe(result.nextClips[1]);
    expect(result.warnings).toBeUndefined();
  });

  it('partial without the font size scales the entry to the clip first', () => {
    const [item] = items(preset('text_style_w', { style: strokeStyle }));
    const result = applyStyleLibraryItem(item, [clip('a')], ['a'], { kind: 'partial', attributes: ['strokes', 'color'] }, context);
    const style = result.nextClips[0].textStyle!;
    expect(style.strokes.map((stroke) => stroke.width)).toEqual([5]);
    expect(style).toMatchObject({ fontSize: 60, color: '#00ff00', xPercent: 30 });
  });

  it('scales a built-in preset from its 3840 × 2160 canvas', () => {
    const [item] = items(preset('korvel4k_style_x', { style: strokeStyle }));
    const result = applyStyleLibraryItem(item, [clip('a')], ['a'], { kind: 'whole' }, { canvasSize: { width: 1920, height: 1080 } });
    expect(result.nextClips[0].textStyle?.fontSize).toBe(60);
    expect(result.nextClips[0].textStyle?.strokes[0].width).toBe(5);
  });

  it('puts selected characters in one run named after the entry and warns', () => {
    const [item] = items(preset('text_style_w', { presetName: '綠字', style: strokeStyle }));
    const result = applyStyleLibraryItem(
      item,
      [clip('a')],
      ['a'],
      { kind: 'partial', attributes: ['color', 'fontSize', 'position'] },
      { ...context, textRange: { clipId: 'a', startOffset: 3, endOffset: 1 } },
    );
    const next = result.nextClips[0];
    expect(next.textRuns).toEqual([{ id: expect.stringMatching(/^text_run_/), startOffset: 1, endOffset: 3, style: { fontSize: 120, color: '#00ff00' }, label: '綠字' }]);
    expect(next.textStyle?.color).toBe('#ffffff');
    expect(result.warnings).toEqual([WARN_CHARACTERS_SELECTED]);
  });

  it('leaves selected characters of a pack-bound clip and of a clip that already looks so, with warnings', () => {
    const [item] = items(preset('text_style_w', { style: { color: '#ffffff' } }));
    const bound = clip('a', { textPackBinding: { packId: 'p', packName: 'P', packVersion: '1', editableDomains: [] } });
    const range = { clipId: 'a', startOffset: 0, endOffset: 2 };
    const protectedResult = applyStyleLibraryItem(item, [bound], ['a'], { kind: 'partial', attributes: ['color'] }, { ...context, textRange: range });
    expect(protectedResult.changedClipIds).toEqual([]);
    expect(protectedResult.warnings).toEqual([WARN_CHARACTERS_SELECTED, WARN_PACK_PROTECTED_RANGE]);
    const same = applyStyleLibraryItem(item, [clip('a')], ['a'], { kind: 'partial', attributes: ['color'] }, { ...context, textRange: range });
    expect(same.changedClipIds).toEqual([]);
    expect(same.warnings).toEqual([WARN_CHARACTERS_SELECTED]);
  });

  it('replaces the text by the sample except on pack-bound clips and clips that already read so', () => {
    const [item] = items(preset('text_style_w', { style: strokeStyle, preview: { sampleText: ' 太扯了吧！ ', summary: [] } }));
    const bound = clip('bound', { textPackBinding: { packId: 'p', packName: 'P', packVersion: '1', editableDomains: [] } });
    const already = clip('same', { text: '太扯了吧！', textRuns: [{ id: 'r', startOffset: 0, endOffset: 1, style: { color: '#123456' } }] });
    const caption = clip('caption', { dynamicCaption: { mode: 'karaoke', keywords: ['文字'], timings: [{ startOffset: 0, endOffset: 2, startFrame: 0, endFrame: 5 }] } });
    const result = applyStyleLibraryItem(
      item,
      [bound, already, caption],
      ['bound', 'same', 'caption'],
      { kind: 'partial', attributes: ['color'], replaceText: true },
      context,
    );
    const [nextBound, nextSame, nextCaption] = result.nextClips;
    expect([nextBound.text, nextSame.text, nextCaption.text]).toEqual(['文字內容', '太扯了吧！', '太扯了吧！']);
    expect(nextCaption.label).toBe('太扯了吧！');
    expect(nextSame.textRuns).toBeDefined();
    expect(nextCaption.dynamicCaption).toMatchObject({ mode: 'karaoke', keywords: [] });
    expect(nextCaption.dynamicCaption).not.toHaveProperty('timings');
    expect(result.changedClipIds).toEqual(['bound', 'same', 'caption']);
  });

  it('counts no clip as changed when it already holds what the entry would write', () => {
    const [item] = items(preset('text_style_w', { style: strokeStyle }));
    const once = applyStyleLibraryItem(item, [clip('a')], ['a'], { kind: 'whole' }, context);
    const twice = applyStyleLibraryItem(item, once.nextClips, ['a'], { kind: 'whole' }, context);
    expect(twice).toEqual({ nextClips: once.nextClips, changedClipIds: [] });
    expect(twice.nextClips).toBe(once.nextClips);
  });

  it('keeps the clips of a preset whose recipe is unsupported', () => {
    const [item] = items(preset('text_style_r', { recipe: { schemaVersion: 2 } }));
    const clips = [clip('a')];
    const result = applyStyleLibraryItem(item, clips, ['a'], { kind: 'partial', attributes: ['color'], replaceText: true }, context);
    expect(result).toEqual({ nextClips: clips, changedClipIds: [], warnings: [WARN_UNSUPPORTED_RECIPE] });
    expect(applyStyleLibraryItem(item, clips, [], { kind: 'whole' }, context)).toEqual({ nextClips: clips, changedClipIds: [] });
  });

  it('applies a recipe preset and names what it kept', () => {
    const variety = varietyPackPresets()[0] as Record<string, unknown>;
    const recipePreset = preset('korvel4k_variety_pack_01', {
      style: variety.style,
      designCanvas: CANVAS_4K,
      recipe: variety.recipe as StyleLibraryPreset['recipe'],
      catalog: variety.catalog as StyleLibraryPreset['catalog'],
    });
    const [item] = items(recipePreset);
    const moved = clip('a', { transform: { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 } as Clip['transform'] });
    const result = applyStyleLibraryItem(item, [moved], ['a'], { kind: 'whole' }, context);
    expect(result.changedClipIds).toEqual(['a']);
    expect(result.nextClips[0].textStyle?.color).toBe(normalizeTextStyle(variety.style).color);
    expect(result.warnings).toContain('片段外層變形、運動與追蹤依原設定保留。');
  });

  it('keeps a short caption readable under a caption recipe and says why', () => {
    const variety = varietyPackPresets()[0] as { style: unknown; recipe: { motion: { enter: object } } };
    const recipe = { ...variety.recipe, motion: { ...variety.recipe.motion, enter: { ...variety.recipe.motion.enter, enabled: true } } };
    const [item] = items(preset('korvel4k_caption_x', { style: variety.style, designCanvas: CANVAS_4K, recipe, catalog: { role: 'caption' } }));
    const result = applyStyleLibraryItem(item, [clip('a', { sourceOutFrame: 20 })], ['a'], { kind: 'whole' }, context);
    expect(result.nextClips[0].enterAnimation).toMatchObject({ enabled: false });
    expect(result.warnings).toEqual([WARN_SHORT_CAPTION, WARN_SHORT_CAPTION_MOTION]);
  });

  it('takes the extra text layers of a recipe along when it replaces the text', () => {
    const sparks = varietyPackPresets()[8] as { style: unknown; recipe: StyleLibraryPreset['recipe']; preview: { sampleText: string } };
    const [item] = items(
      preset('korvel4k_variety_pack_09', {
        style: sparks.style,
        designCanvas: CANVAS_4K,
        recipe: sparks.recipe,
        preview: { sampleText: sparks.preview.sampleText, summary: [] },
      }),
    );
    const result = applyStyleLibraryItem(item, [clip('a')], ['a'], { kind: 'partial', attributes: ['color'], replaceText: true }, context);
    expect(result.nextClips[0].text).toBe('很亮哦');
    expect(result.nextClips[0].textGraphicLayers).toHaveLength(6);
  });

  it('puts a pack on the targets whole, whatever the mode', () => {
    const pack = normalizeTextPack({ schemaVersion: 1, id: 'user-text-pack-pp', name: 'P', payload: { style: { color: '#abcdef' } } });
    const [item] = buildStyleLibraryItems({ captionTemplates: [], stylePresets: [], packs: [pack] });
    const result = applyStyleLibraryItem(item, [clip('a')], ['a'], { kind: 'partial', attributes: ['glow'] }, context);
    expect(result.changedClipIds).toEqual(['a']);
    expect(result.nextClips[0]).toMatchObject({ textPackBinding: { packId: 'user-text-pack-pp' }, textStyle: { color: '#abcdef' } });
  });
});

const subtitleProject = {
  assets: [
    { id: 'srt', type: 'subtitle' },
    { id: 'typed', type: 'generated' },
  ],
  clips: [
    clip('c3', { assetId: 'srt', timelineStartFrame: 60 }),
    clip('c1', { assetId: 'srt', timelineStartFrame: 0 }),
    clip('typed', { assetId: 'typed', trackId: 'v3' }),
    clip('c2', { assetId: 'srt', timelineStartFrame: 30 }),
    clip('notext', { assetId: 'srt', text: undefined }),
  ],
};

describe('caption groups and templates', () => {
  it.each<[string, string | undefined, readonly string[]]>([
    ['three cues of one subtitle file', 'c2', ['c1', 'c2', 'c3']],
    ['a text typed by hand', 'typed', []],
    ['no clip', undefined, []],
    ['an unknown clip', 'nope', []],
  ])('groups %s', (_name, id, group) => {
    expect(captionGroupClipIds(subtitleProject, id)).toEqual(group);
  });

  it('offers the selection, the group and the track as targets', () => {
    expect(styleLibraryTargets(subtitleProject, ['c1', 'typed', 'c1', 'ghost'], 'c1')).toEqual({
      selection: ['c1', 'typed'],
      group: ['c1', 'c2', 'c3'],
      track: ['c1', 'c2', 'c3'],
      trackLabel: 'V2',
    });
    expect(styleLibraryTargets(subtitleProject, [], '')).toEqual({ selection: [], group: [], track: [], trackLabel: '' });
  });

  it('puts a template on the targets, keeping the caption timings and own keywords', () => {
    const template: CaptionTemplate = {
      id: 't',
      name: '熱門字幕',
      category: 'trending',
      designCanvas: CANVAS_4K,
      sampleText: '字幕',
      style: normalizeTextStyle({ fontSize: 100, color: '#ffee00' }),
      dynamicCaption: { mode: 'karaoke', keywords: ['模板'] },
      enterAnimation: { enabled: false },
      exitAnimation: { enabled: false },
      summary: [],
    };
    const timed = clip('a', {
      textRuns: [{ id: 'r', startOffset: 0, endOffset: 1, style: { color: '#000000' } }],
      dynamicCaption: { mode: 'off', keywords: ['我的'], timings: [{ startOffset: 0, endOffset: 2, startFrame: 0, endFrame: 4 }] },
    });
    const [next, other] = applyCaptionTemplate([timed, clip('b')], ['a'], template, { canvasSize: { width: 1920, height: 1080 } });
    expect(next.textRuns).toBeUndefined();
    expect(next.textStyle).toMatchObject({ fontSize: 50, color: '#ffee00' });
    expect(next.dynamicCaption).toMatchObject({ mode: 'karaoke', keywords: ['我的'], timings: [{ startFrame: 0, endFrame: 4 }] });
    expect(other).toEqual(clip('b'));
  });
});

describe('the default caption style of an import', () => {
  const captions = [clip('s1'), clip('s2'), clip('s3')];

  it('styles the imported captions and says so in the message', () => {
    const list = items(preset('text_style_d', { presetName: '白字黑框', style: strokeStyle }));
    const outcome = srtImportCaptionStyle(captions, list, 'mine:text_style_d', { canvasSize: CANVAS_4K, fps: 30 });
    expect(outcome.clips.map((entry) => entry.textStyle?.color)).toEqual(['#00ff00', '#00ff00', '#00ff00']);
    expect(srtImportMessage('已導入 3 段字幕到 V2', outcome)).toBe('已導入 3 段字幕到 V2，並套用預設字幕樣式「白字黑框」。');
  });

  it.each<[string, string | null]>([
    ['no default', null],
    ['a default this project lacks', 'mine:gone'],
    ['a pack', 'pack:user-text-pack-pp'],
  ])('leaves the captions unstyled with %s', (_name, id) => {
    const pack = normalizeTextPack({ schemaVersion: 1, id: 'user-text-pack-pp', name: 'P', payload: { style: {} } });
    const list = buildStyleLibraryItems({ captionTemplates: [], stylePresets: [], packs: [pack] });
    const outcome = srtImportCaptionStyle(captions, list, id, { canvasSize: CANVAS_4K, fps: 30 });
    expect(outcome.clips).toBe(captions);
    expect(srtImportMessage('已導入 3 段字幕到 V2', outcome)).toBe('已導入 3 段字幕到 V2。');
  });

  it('logs a failed apply and keeps the captions', () => {
    const log = vi.fn();
    const broken = { ...items(preset('text_style_d'))[0], preset: undefined } as unknown as StyleLibraryItem;
    const outcome = srtImportCaptionStyle(captions, [broken], 'mine:text_style_d', { canvasSize: CANVAS_4K, fps: 30 }, log);
    expect(outcome.clips).toBe(captions);
    expect(log).toHaveBeenCalledWith('failed to apply default caption style', expect.anything());
  });

  it('names the default caption style for the settings dialog', () => {
    const list = items(preset('korvel4k_style_cta_box', { presetName: '行動框' }));
    expect(defaultCaptionSettingsLine(list, 'builtin:korvel4k_style_cta_box', ['legacy-emphasis'])).toBe('預設字幕：行動框');
    expect(defaultCaptionSettingsLine(list, 'builtin:korvel4k_style_cta_box', [])).toBe('預設字幕：行動框（分類目前隱藏；匯入字幕仍沿用原指定）');
    expect(defaultCaptionSettingsLine(list, 'mine:gone', [])).toBe('預設字幕：原指定保留，目前專案未收錄此樣式');
    expect(defaultCaptionSettingsLine(list, null, [])).toBeNull();
  });
});
