import { describe, expect, it } from 'vitest';
import { defaultTextPresetLibrary } from './builtinPresets.ts';
import { normalizeTextMotionPreset, normalizeTextPresetLibrary, normalizeTextStylePreset } from './textPresets.ts';

const STYLE = 'korvel4k_style_';
const GOLDEN_STYLE_IDS = [
  ...[
    'headline_white_teal',
    'headline_gradient',
    'keyword_yellow',
    'narration_box',
    'question_red',
    'data_number',
    'quote_light',
    'tag_pill',
    'subtitle_stroke',
    'cta_box',
    'title_electric_blue',
    'title_documentary_serif',
    'title_breaking_news',
    'title_note_yellow',
    'title_chapter_bar',
    'title_minimal_end',
    'subtitle_yellow_stroke',
    'subtitle_teal_keyword',
    'subtitle_black_box',
    'subtitle_double_stroke',
    'quote_warm_box',
    'emphasis_warning',
    'emphasis_error_glow',
    'emphasis_success',
    'emphasis_blue_compare',
    'emphasis_purple_question',
    'data_gold',
    'data_rank',
    'tag_navy',
    'tag_source',
  ].map((id) => STYLE + id),
  'korvel4k_pop_scene_impact_comic',
  'korvel4k_pop_scene_impact_slash',
  'korvel4k_pop_scene_aside_dry',
  'korvel4k_pop_scene_aside_hand',
  'korvel4k_pop_scene_soft_cream',
  'korvel4k_pop_scene_soft_pastel',
  'korvel4k_pop_scene_suspense_quiet',
  'korvel4k_pop_scene_suspense_brush',
  'korvel4k_pop_scene_vlog_diary',
  'korvel4k_pop_scene_vlog_travel',
  'korvel4k_pop_scene_caption_clear',
  'korvel4k_pop_scene_caption_warm',
  'korvel4k_pop_variety_white_black',
  'korvel4k_pop_variety_yellow',
  'korvel4k_pop_variety_red_burst',
  'korvel4k_pop_variety_pink',
  'korvel4k_pop_variety_mint',
  'korvel4k_pop_variety_comic',
  'korvel4k_pop_variety_3d',
  'korvel4k_pop_variety_ice',
  'korvel4k_pop_neon_blue',
  'korvel4k_pop_neon_pink',
  'korvel4k_pop_neon_green',
  'korvel4k_pop_neon_gold',
  'korvel4k_pop_label_news',
  'korvel4k_pop_label_yellow_tag',
  'korvel4k_pop_label_bubble',
  'korvel4k_pop_label_warning',
  'korvel4k_pop_label_pink_pill',
  'korvel4k_pop_sub_clean',
  'korvel4k_pop_sub_cinema',
  'korvel4k_pop_sub_dark_bar',
  'korvel4k_variety_pack_01',
  'korvel4k_variety_pack_02',
  'korvel4k_variety_pack_03',
  'korvel4k_variety_pack_04',
  'korvel4k_variety_pack_05',
  'korvel4k_variety_pack_06',
  'korvel4k_variety_pack_07',
  'korvel4k_variety_pack_08',
  'korvel4k_variety_pack_09',
];
const GOLDEN_MOTION_IDS = [
  'snap_pop',
  'soft_fade',
  'typewriter',
  'slide_left',
  'slide_up',
  'zoom_punch',
  'bounce',
  'blur_in',
  'slide_right',
  'fade_only',
  'slide_down',
  'fast_typewriter',
  'slow_typewriter',
  'soft_zoom',
  'hard_pop',
  'blur_fade',
  'question_bounce',
  'news_left',
  'compare_right',
  'end_fade',
  'stamp',
  'drop',
  'shake_in',
  'spin',
].map((id) => `korvel4k_motion_${id}`);

const library = defaultTextPresetLibrary();
const style = (id: string) => library.textStyles.find((preset) => preset.presetId === STYLE + id);

describe('defaultTextPresetLibrary', () => {
  it('holds the 71 built-in styles in the patch order, without the offset flower style, and the 24 motions', () => {
    expect(library.textStyles.map((preset) => preset.presetId)).toEqual(GOLDEN_STYLE_IDS);
    expect(library.textMotions.map((preset) => preset.presetId)).toEqual(GOLDEN_MOTION_IDS);
  });

  it('is already normal: reading it again changes nothing, and a project without a library gets it', () => {
    expect(library.textStyles.map((preset, index) => normalizeTextStylePreset(preset, index))).toEqual(library.textStyles);
    expect(library.textMotions.map((preset, index) => normalizeTextMotionPreset(preset, index))).toEqual(library.textMotions);
    expect(normalizeTextPresetLibrary(JSON.parse(JSON.stringify(library)), library)).toEqual(library);
    expect(normalizeTextPresetLibrary(undefined, library)).toBe(library);
  });

  it('builds table presets from their rows and the revised ones from the factory patch', () => {
    expect(style('data_rank')).toMatchObject({
      presetName: '排名·紅白榜',
      createdAt: '2026-08-28T00:00:00.000Z',
      preview: { sampleText: 'TOP 3' },
      style: { fontSize: 120, color: '#ffffff', strokes: [{ color: '#310008', width: 7, order: 0 }], backgroundBox: { enabled: true, color: '#b11630' } },
    });
    expect(style('data_rank')).not.toHaveProperty('designCanvas');
    expect(style('subtitle_double_stroke')?.style.strokes.map((stroke) => [stroke.order, stroke.position])).toEqual([
      [0, undefined],
      [1, 'outside'],
    ]);
    expect(style('subtitle_black_box')?.style.shadow.enabled).toBe(false);
    const teal = style('headline_white_teal');
    expect(teal).toMatchObject({ factoryRevision: 1793759501110, designCanvas: { width: 3840, height: 2160 }, style: { fontSize: 300 } });
    expect(teal?.advancedText).toMatchObject({ extrusionEnabled: true, extrusionDepth: 31, extrusionColors: ['#008EFF', '#55B2A2'] });
    expect(teal?.recipe).toMatchObject({ authorFps: 30, dependencies: { fonts: [{ weight: '900', source: '使用者現有字型' }] } });
    expect(style('title_electric_blue')?.advancedText?.extrusionEnabled).toBe(false);
    expect(style('headline_gradient')?.preview.sampleText).toBe('最好是快一點');
  });

  it('gives the revised chapter bar its own look, not the note style', () => {
    const chapter = style('title_chapter_bar');
    const note = style('title_note_yellow');
    expect(chapter).toMatchObject({
      presetName: '章節·青綠左標',
      preview: { sampleText: '02  為什麼會失準' },
      style: { color: '#eafffb', align: 'left', backgroundBox: { enabled: true }, fontFamily: 'PingFang TC, Noto Sans TC, system-ui, sans-serif' },
    });
    expect(chapter?.style).not.toEqual(note?.style);
    expect(note).toMatchObject({ preview: { sampleText: '柯維的筆記' }, style: { color: '#ffe27a' } });
  });

  it('carries the POP looks with their 4K canvas and the variety pack with its recipe and catalogue entry', () => {
    expect(library.textStyles.find((preset) => preset.presetId === 'korvel4k_pop_scene_impact_slash')).toMatchObject({
      designCanvas: { width: 3840, height: 2160 },
      advancedText: { extrusionEnabled: true, extrusionDepth: 27 },
    });
    expect(library.textStyles.find((preset) => preset.presetId === 'korvel4k_pop_sub_clean')).not.toHaveProperty('designCanvas');
    expect(library.textStyles.find((preset) => preset.presetId === 'korvel4k_variety_pack_09')).toMatchObject({
      presetName: '綜藝字09',
      catalog: { categoryId: 'legacy-variety', ordinal: 9 },
      createdAt: '2026-11-03T00:00:00.000Z',
      recipe: { schemaVersion: 1 },
    });
  });
});
