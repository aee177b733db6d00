import { describe, expect, it } from 'vitest';
import {
  addMotionPreset,
  addStylePreset,
  createTextMotionPreset,
  createTextStylePreset,
  exportPresetPack,
  exportStylePreset,
  importPresetFile,
  normalizeTextMotionPreset,
  normalizeTextPresetLibrary,
  normalizeTextStylePreset,
  removeStylePreset,
  type TextPresetLibrary,
} from './textPresets.ts';

const TIME = new Date('2026-09-01T08:00:00.000Z');

/** A small default library: two built-in styles and one built-in motion. */
function defaults(): TextPresetLibrary {
  return {
    textStyles: [
      normalizeTextStylePreset({ presetId: 'korvel4k_style_a', presetName: 'A', style: { color: '#ff0000' } }, 0),
      normalizeTextStylePreset({ presetId: 'korvel4k_style_b', presetName: 'B' }, 1),
    ],
    textMotions: [normalizeTextMotionPreset({ presetId: 'korvel4k_motion_a', presetName: 'MA' }, 0)],
  };
}

const ids = (list: readonly { readonly presetId: string }[]) => list.map((preset) => preset.presetId);

describe('preset records', () => {
  it.each([
    ['an id-less style at position 4', { style: {} }, 4, { presetId: 'text_style_5', presetName: '文字樣式 5' }],
    ['a canvas with fractions', { designCanvas: { width: 300.4, height: 200.6 } }, 0, { designCanvas: { width: 300, height: 201 } }],
    ['a canvas given as numeric text', { designCanvas: { width: '1920', height: '1080' } }, 0, { designCanvas: { width: 1920, height: 1080 } }],
    ['a finite revision', { factoryRevision: 12 }, 0, { factoryRevision: 12 }],
  ])('%s', (_name, input, position, want) => {
    expect(normalizeTextStylePreset(input, position)).toMatchObject(want);
  });

  it.each([
    ['a zero height', { width: 3840, height: 0 }],
    ['a missing width', { height: 2160 }],
    ['text that is no number', { width: 'wide', height: 2160 }],
  ])('drops a design canvas with %s', (_name, designCanvas) => {
    expect(normalizeTextStylePreset({ designCanvas }, 0)).not.toHaveProperty('designCanvas');
  });

  it('draws the preview again from the style and keeps only the sample text', () => {
    const stale = { presetId: 'mine', style: { fontSize: 64, align: 'left' }, preview: { sampleText: ' 你好 ', thumbnailSvg: 'data:stale', summary: ['old'] } };
    const preset = normalizeTextStylePreset(stale, 0);
    expect(preset.preview.sampleText).toBe('你好');
    expect(preset.preview.thumbnailSvg).toMatch(/^data:image\/svg\+xml;utf8,/);
    expect(preset.preview.summary).toEqual(['Inter 64px', 'Weight 800', '靠左', '無外框', '底框', '1 層陰影']);
    expect(preset).not.toHaveProperty('factoryRevision');
  });

  it('keeps the stored times, else dates a preset now', () => {
    expect(normalizeTextStylePreset({ createdAt: '2026-01-01T00:00:00.000Z' }, 0)).toMatchObject({
      createdAt: '2026-01-01T00:00:00.000Z',
      updatedAt: '2026-01-01T00:00:00.000Z',
    });
    const fresh = normalizeTextStylePreset({}, 0);
    expect(Date.parse(fresh.createdAt)).not.toBeNaN();
    expect(fresh.updatedAt).toBe(fresh.createdAt);
  });

  it('gives a motion its labels and summary, "無" for a switched-off exit', () => {
    const motion = normalizeTextMotionPreset({ enterAnimation: { enabled: true, type: 'popIn', duration: 0.3, easing: 'easeOutBack' } }, 2);
    expect(motion).toMatchObject({ presetId: 'text_motion_3', presetName: '文字動作 3', presetType: 'textMotion' });
    expect(motion.preview).toEqual({ sampleText: '文字動作', enterLabel: '彈出', exitLabel: '無', summary: ['進 彈出', '出 無', '進場 0.30s', 'easeOutBack'] });
  });

  it('makes new user presets with a time-based id', () => {
    const style = createTextStylePreset('我的標題', { fontSize: 90 }, TIME, '樣本', { designCanvas: { width: 1920, height: 1080 } });
    expect(style.presetId).toMatch(/^text_style_1788249600000_[0-9a-z]{6}$/);
    expect(style).toMatchObject({ presetName: '我的標題', createdAt: TIME.toISOString(), designCanvas: { width: 1920, height: 1080 } });
    expect(createTextMotionPreset('動作', {}, {}, TIME).presetId).toMatch(/^text_motion_1788249600000_[0-9a-z]{6}$/);
  });
});

describe('normalizeTextPresetLibrary', () => {
  it('answers the defaults themselves for a missing library', () => {
    const library = defaults();
    expect(normalizeTextPresetLibrary(undefined, library)).toBe(library);
  });

  it('rebuilds a library holding first-generation built-ins around the current built-ins', () => {
    const stored = {
      textStyles: [
        { presetId: 'builtin_style_title', presetName: 'Old' },
        { presetId: 'mine', presetName: 'Mine' },
      ],
      textMotions: [{ presetId: 'builtin_motion_fade' }],
    };
    const library = normalizeTextPresetLibrary(stored, defaults());
    expect(ids(library.textStyles)).toEqual(['korvel4k_style_a', 'korvel4k_style_b', 'mine']);
    expect(ids(library.textMotions)).toEqual(['korvel4k_motion_a']);
  });

  it('puts built-ins first, adds missing ones, drops retired genre presets and fills an empty list', () => {
    const stored = {
      textStyles: [{ presetId: 'mine' }, { presetId: 'korvel4k_style_b' }, { presetId: 'korvel4k_genre_old' }, { presetName: 'no id' }],
      textMotions: [],
    };
    const library = normalizeTextPresetLibrary(stored, defaults());
    expect(ids(library.textStyles)).toEqual(['korvel4k_style_b', 'korvel4k_style_a', 'mine', 'text_style_4']);
    expect(ids(library.textMotions)).toEqual(['korvel4k_motion_a']);
    expect(ids(normalizeTextPresetLibrary({ textStyles: 'broken' }, defaults()).textStyles)).toEqual(['korvel4k_style_a', 'korvel4k_style_b']);
  });

  it('refreshes an untouched saved copy of an earlier scene preset, keeping when it was saved', () => {
    const current = normalizeTextStylePreset({ presetId: 'korvel4k_pop_scene_aside_dry', presetName: '吐槽・淡淡吐槽', style: { fontSize: 102 } }, 0);
    const earlier = {
      presetId: 'korvel4k_pop_scene_aside_dry',
      presetName: '吐槽・冷淡留白',
      createdAt: '2025-01-01T00:00:00.000Z',
      preview: { sampleText: '現在是怎樣…' },
      style: {
        fontFamily: 'PingFang TC, Noto Sans TC, system-ui, sans-serif',
        fontSize: 100,
        fontWeight: '400',
        fontStyle: 'normal',
        color: '#e2e9f2',
        letterSpacing: 10,
        backgroundColor: 'rgba(0, 0, 0, 0)',
        align: 'center',
        lineHeight: 1.2,
        opacity: 1,
        glow: { enabled: false, color: '#ffffff', blur: 0, opacity: 0, intensity: 1 },
        backgroundBox: {
          enabled: false,
          color: '#ffffff',
          opacity: 0,
          borderRadius: 0,
          paddingX: 0,
          paddingY: 0,
          widthMode: 'auto',
          heightMode: 'auto',
          offsetX: 0,
          offsetY: 0,
          borderColor: '#000000',
          borderWidth: 0,
        },
        callout: { enabled: false, shape: 'speech', direction: 'bottom', position: 28, width: 34, height: 24 },
        captionLayout: { enabled: false, wrapMode: 'auto', maxLines: 2, preferredCharactersPerLine: 36, safeAreaMode: 'auto' },
        xPercent: 50,
        yPercent: 82,
        widthPercent: 82,
        strokes: [{ id: 'scene-edge-0', enabled: true, color: '#242c3a', width: 2, opacity: 1, order: 0, position: 'outside' }],
        shadow: { enabled: true, color: '#111824', blur: 8, opacity: 0.65, x: 0, y: 3 },
      },
    };
    const library = { textStyles: [current], textMotions: [] };
    const refreshed = normalizeTextPresetLibrary({ textStyles: [earlier] }, library).textStyles[0];
    expect(refreshed).toMatchObject({ presetName: '吐槽・淡淡吐槽', createdAt: '2025-01-01T00:00:00.000Z', style: { fontSize: 102 } });
    const renamed = normalizeTextPresetLibrary({ textStyles: [{ ...earlier, presetName: '我的吐槽' }] }, library).textStyles[0];
    expect(renamed).toMatchObject({ presetName: '我的吐槽', style: { fontSize: 100 } });
  });
});

describe('library edits', () => {
  it('makes an added name unique with the smallest free copy number', () => {
    let library = normalizeTextPresetLibrary({ textStyles: [{ presetName: 'N' }, { presetName: 'N Copy 2' }] });
    library = addStylePreset(library, { presetName: 'N' });
    expect(library.textStyles.map((preset) => preset.presetName)).toEqual(['N', 'N Copy 2', 'N Copy 3']);
    expect(library.textStyles[2].presetId).toBe('text_style_3');
    expect(addMotionPreset(library, { presetName: 'N' }).textMotions[0].presetName).toBe('N');
  });

  it('removes every preset of an id', () => {
    const library = { textStyles: [normalizeTextStylePreset({ presetId: 'x' }, 0), normalizeTextStylePreset({ presetId: 'x' }, 1)], textMotions: [] };
    expect(removeStylePreset(library, 'x').textStyles).toEqual([]);
  });
});

describe('preset files', () => {
  const mine = (): TextPresetLibrary => normalizeTextPresetLibrary({ textStyles: [{ presetId: 'mine', presetName: '我的' }] });

  it.each([
    ['a JSON array', '[]', '不支援的文字 preset JSON。'],
    ['an object of another shape', '{"presetType":"textSound"}', '不支援的文字 preset JSON。'],
    ['text that is not JSON', '{oops', /JSON/],
  ])('refuses %s and leaves the library alone', (_name, text, message) => {
    const library = mine();
    expect(() => importPresetFile(text, library)).toThrow(message);
    expect(ids(library.textStyles)).toEqual(['mine']);
  });

  it('imports one style under a unique name and a pack preset by preset', () => {
    const one = importPresetFile(exportStylePreset({ presetId: 'other', presetName: '我的' }), mine());
    expect(one.textStyles.map((preset) => [preset.presetId, preset.presetName])).toEqual([
      ['mine', '我的'],
      ['other', '我的 Copy 2'],
    ]);
    const pack = JSON.parse(exportPresetPack('  ', { textStyles: [{ presetId: 'p1', presetName: 'P' }], textMotions: [{ presetId: 'm1' }] }));
    expect(pack).toMatchObject({ packName: 'Text Preset Pack', version: '1.0.0' });
    const withPack = importPresetFile(JSON.stringify(pack), one);
    expect(ids(withPack.textStyles)).toEqual(['mine', 'other', 'p1']);
    expect(ids(withPack.textMotions)).toEqual(['m1']);
  });

  it('gives an imported preset a new user id when its own is a built-in id or already taken', () => {
    const file = JSON.stringify({
      textStyles: [
        { presetId: 'korvel4k_style_headline_white_teal', presetName: '偷渡' },
        { presetId: 'builtin_style_title', presetName: '舊' },
        { presetId: 'mine', presetName: '同號' },
        { presetId: 'twin', presetName: 'T1' },
        { presetId: 'twin', presetName: 'T2' },
      ],
    });
    const library = importPresetFile(file, mine());
    const added = library.textStyles.slice(1);
    expect(added.map((preset) => preset.presetName)).toEqual(['偷渡', '舊', '同號', 'T1', 'T2']);
    expect(added[3].presetId).toBe('twin');
    for (const preset of [added[0], added[1], added[2], added[4]]) expect(preset.presetId).toMatch(/^text_style_\d+_[0-9a-z]{6}$/);
    expect(new Set(ids(library.textStyles)).size).toBe(library.textStyles.length);
    // The imported built-in look is the file's, and a delete of one id removes one preset.
    expect(added[0].style).toEqual(normalizeTextStylePreset({}, 0).style);
    expect(ids(removeStylePreset(library, 'mine').textStyles)).toHaveLength(5);
    expect(importPresetFile(exportStylePreset({ presetId: 'korvel4k_style_a' }), mine()).textStyles[1].presetId).toMatch(/^text_style_\d+_/);
  });
});
