// The factory style patch compiled into this build: revised versions of nine built-in styles designed
// on a 4K canvas, the retired offset flower style and the order of every built-in style.

const SANS_1 = 'PingFang TC, Noto Sans TC, system-ui, sans-serif';
const SANS_2 = 'Noto Sans TC, PingFang TC, system-ui, sans-serif';
const SERIF = 'Songti TC, Noto Serif TC, serif';
const HAND = 'Klee, 娃娃體-繁, PingFang TC, cursive';
const CREATED = '2026-08-28T00:00:00.000Z';

type Style = Record<string, unknown>;

const stroke = (id: string, color: string, width: number, opacity: number, position?: 'outside') => ({
  id,
  enabled: true,
  color,
  width,
  opacity,
  order: 0,
  ...(position ? { position } : {}),
});
const glow = (enabled: boolean, color: string, intensity: number, blur: number, opacity: number) => ({ enabled, color, intensity, blur, opacity });
const shadow = (color: string, blur: number, opacity: number, x: number, y: number) => ({ enabled: true, color, blur, opacity, x, y });
const box = (enabled: boolean, color: string, opacity: number, borderRadius: number, paddingX: number, paddingY: number) => ({
  enabled,
  color,
  opacity,
  borderRadius,
  paddingX,
  paddingY,
  widthMode: 'auto',
  heightMode: 'auto',
  offsetX: 0,
  offsetY: 0,
  borderColor: '#000000',
  borderWidth: 0,
});
const speech = (width: number, height: number) => ({ enabled: false, shape: 'speech', direction: 'bottom', position: 50, width, height });
const gradient = (colors: readonly string[]) => ({ enabled: true, colors, stops: colors.map((_, index) => (index * 100) / (colors.length - 1)), angle: 90 });

/** A 4K style: the given keys over a centred, transparent, box-less base. */
const style = (fontFamily: string, fontSize: number, fontWeight: string, color: string, keys: Style): Style => ({
  fontFamily,
  fontSize,
  fontWeight,
  fontStyle: 'normal',
  color,
  backgroundColor: 'transparent',
  align: 'center',
  letterSpacing: 0,
  lineHeight: 1.18,
  opacity: 1,
  strokes: [],
  glow: glow(false, '#ffffff', 1, 8.89, 0.55),
  shadow: shadow('#000000', 0, 0, 0, 0),
  backgroundBox: box(false, '#0d1420', 0, 0, 0, 0),
  callout: speech(37.78, 26.67),
  xPercent: 50,
  yPercent: 50,
  widthPercent: 82,
  ...keys,
});

/** A still recipe at 30 fps: motion, sound and dynamic caption switched off, one font the user already has. */
const recipe = (family: string, weight: string) => ({
  schemaVersion: 1,
  authorFps: 30,
  motion: {
    enter: { enabled: false, type: 'fadeIn', durationFrames: 12, delayFrames: 0, startOffsetFrames: 0 },
    loop: { enabled: false, type: 'pulse', periodFrames: 48 },
    exit: { enabled: false, type: 'fadeOut', durationFrames: 9, delayFrames: 0, startOffsetFrames: 0 },
  },
  sound: { enabled: false, source: 'builtin', soundId: 'pop', offsetFrames: 0 },
  dynamicCaption: { mode: 'off' },
  graphicLayers: [],
  stickers: [],
  textRunRules: [],
  layoutVariants: {},
  dependencies: { fonts: [{ family, weight, source: '使用者現有字型', license: '使用者保留原字型授權' }] },
});

const flat = (extrusionEnabled = false) => ({
  curve: 0,
  extrusionEnabled,
  extrusionDepth: 8,
  extrusionAngle: 45,
  extrusionColor: '#10201D',
  tiltX: 0,
  tiltY: 0,
  perspective: 900,
});

function revised(id: string, presetName: string, factoryRevision: number, sampleText: string, presetStyle: Style, advancedText?: Style): Record<string, unknown> {
  const family = String(presetStyle.fontFamily).split(',')[0].trim();
  return {
    presetId: `korvel4k_style_${id}`,
    presetName,
    presetType: 'textStyle',
    version: '1.0.0',
    style: presetStyle,
    ...(advancedText ? { advancedText } : {}),
    designCanvas: { width: 3840, height: 2160 },
    recipe: recipe(family, String(presetStyle.fontWeight)),
    preview: { sampleText },
    createdAt: CREATED,
    updatedAt: new Date(factoryRevision).toISOString(),
    factoryRevision,
  };
}

const REVISED = [
  revised(
    'headline_white_teal',
    '主標·白字青框',
    1793759501110,
    '如果資料會說話',
    style('Noto Sans TC, system-ui, sans-serif', 300, '900', '#ffffff', {
      strokes: [stroke('stroke_teal', '#42d1b6', 11.11, 0.92)],
      glow: glow(false, '#42d1b6', 1, 8.89, 0.55),
      shadow: shadow('#000000', 26.67, 0.6, 0, 8.89),
      bevel: {
        enabled: true,
        engine: 'profile',
        profile: 'round',
        depth: 1.33,
        size: 1.33,
        angle: 60,
        width: 6,
        strength: 58,
        altitude: 3,
        highlightColor: '#ffffff',
        shadowColor: '#000000',
        opacity: 0.6,
        highlightOpacity: 0.42,
        shadowOpacity: 0.15,
        shininess: 55,
        specular: 1.25,
      },
    }),
    { ...flat(true), extrusionDepth: 31, extrusionColors: ['#008EFF', '#55B2A2'], extrusionStops: [0, 100], extrusionColor: '#008EFF' },
  ),
  revised(
    'title_documentary_serif',
    '紀錄片·暖白襯線',
    1793779003910,
    '我們為什麼害怕未來',
    style(SERIF, 300, '700', '#f6ead4', { letterSpacing: 11.11, shadow: shadow('#000000', 24.44, 0.58, 0, 6.67) }),
    flat(),
  ),
  revised(
    'headline_gradient',
    '大標·青綠漸層',
    1793761275626,
    '最好是快一點',
    style(SANS_1, 300, '900', '#ffffff', {
      strokes: [stroke('stroke_1', '#0d1420', 13.33, 0.88)],
      gradient: gradient(['#7ef0d8', '#42d1b6', '#1a9e8f']),
      shadow: shadow('#000000', 28.89, 0.62, 0, 8.89),
    }),
    flat(),
  ),
  revised(
    'title_breaking_news',
    '新聞·紅白快訊',
    1793761422114,
    '剛剛發生的事',
    style(SANS_1, 200, '900', '#ffffff', {
      backgroundColor: 'rgba(183, 28, 48, 0.92)',
      shadow: shadow('#000000', 17.78, 0.5, 0, 5.56),
      backgroundBox: box(true, '#b71c30', 0.94, 4.44, 37.78, 16.67),
    }),
  ),
  revised(
    'title_note_yellow',
    '筆記·暖黃手寫感',
    1793761436004,
    '柯維的筆記',
    style(HAND, 200, '700', '#ffe27a', {
      letterSpacing: 2.22,
      strokes: [stroke('stroke_1', '#241c08', 7.78, 0.82, 'outside')],
      shadow: shadow('#000000', 20, 0.48, 3.33, 7.78),
    }),
  ),
  revised(
    'title_minimal_end',
    '片尾·極簡白字',
    1793761557790,
    '我們下次見',
    style(SANS_2, 200, '600', '#ffffff', { letterSpacing: 6.67, shadow: shadow('#000000', 20, 0.5, 0, 4.44), yPercent: 82 }),
  ),
  revised(
    'title_electric_blue',
    '科技·電光藍',
    1793778964397,
    'AI 正在改變什麼',
    style(SANS_1, 300, '900', '#dff8ff', {
      strokes: [stroke('stroke_1', '#071a3d', 13.33, 0.95, 'outside')],
      glow: glow(true, '#31bfff', 1.55, 46.67, 0.7),
      gradient: gradient(['#ffffff', '#63dcff', '#3377ff']),
      shadow: shadow('#00091f', 26.67, 0.72, 0, 8.89),
      xPercent: 33.04,
    }),
    flat(),
  ),
  revised(
    'cta_box',
    '強調·青綠底白字',
    1793761621158,
    '訂閱看更多',
    style(SANS_1, 200, '900', '#ffffff', {
      backgroundColor: 'rgba(26, 158, 143, 0.85)',
      strokes: [stroke('stroke_1', '#0d1420', 6.67, 0.8)],
      glow: glow(true, '#42d1b6', 1.1, 31.11, 0.5),
      shadow: shadow('#000000', 22.22, 0.6, 0, 6.67),
      backgroundBox: box(true, '#1a9e8f', 0.85, 20, 35.56, 17.78),
      yPercent: 82,
    }),
  ),
  // The chapter bar keeps its own look: a left-aligned title on a dark bar.
  revised(
    'title_chapter_bar',
    '章節·青綠左標',
    1793763173928,
    '02  為什麼會失準',
    style(SANS_1, 200, '900', '#eafffb', {
      backgroundColor: 'rgba(13, 20, 32, 0.86)',
      align: 'left',
      shadow: shadow('#000000', 17.78, 0.45, 0, 4.44),
      backgroundBox: box(true, '#0d1420', 0.9, 8.89, 42.22, 20),
    }),
  ),
];

const ORDER = [
  'korvel4k_style_headline_white_teal',
  'korvel4k_style_headline_gradient',
  'korvel4k_style_keyword_yellow',
  'korvel4k_style_narration_box',
  'korvel4k_style_question_red',
  'korvel4k_style_data_number',
  'korvel4k_style_quote_light',
  'korvel4k_style_tag_pill',
  'korvel4k_style_subtitle_stroke',
  'korvel4k_style_cta_box',
  'korvel4k_style_title_electric_blue',
  'korvel4k_style_title_documentary_serif',
  'korvel4k_style_title_breaking_news',
  'korvel4k_style_title_note_yellow',
  'korvel4k_style_title_chapter_bar',
  'korvel4k_style_title_minimal_end',
  'korvel4k_style_subtitle_yellow_stroke',
  'korvel4k_style_subtitle_teal_keyword',
  'korvel4k_style_subtitle_black_box',
  'korvel4k_style_subtitle_double_stroke',
  'korvel4k_style_quote_warm_box',
  'korvel4k_style_emphasis_warning',
  'korvel4k_style_emphasis_error_glow',
  'korvel4k_style_emphasis_success',
  'korvel4k_style_emphasis_blue_compare',
  'korvel4k_style_emphasis_purple_question',
  'korvel4k_style_data_gold',
  'korvel4k_style_data_rank',
  'korvel4k_style_tag_navy',
  'korvel4k_style_tag_source',
  ...[
    'impact_comic',
    'impact_slash',
    'aside_dry',
    'aside_hand',
    'soft_cream',
    'soft_pastel',
    'suspense_quiet',
    'suspense_brush',
    'vlog_diary',
    'vlog_travel',
    'caption_clear',
    'caption_warm',
  ].map((scene) => `korvel4k_pop_scene_${scene}`),
  ...[
    'variety_white_black',
    'variety_yellow',
    'variety_red_burst',
    'variety_pink',
    'variety_mint',
    'variety_comic',
    'variety_3d',
    'variety_ice',
    'neon_blue',
    'neon_pink',
    'neon_green',
    'neon_gold',
    'label_news',
    'label_yellow_tag',
    'label_bubble',
    'label_warning',
    'label_pink_pill',
    'sub_clean',
    'sub_cinema',
    'sub_dark_bar',
  ].map((pop) => `korvel4k_pop_${pop}`),
  ...Array.from({ length: 9 }, (_, index) => `korvel4k_variety_pack_0${index + 1}`),
];

/** The compiled-in patch as stored (normalised where it is read). */
export function compiledFactoryStylePatch(): Record<string, unknown> {
  const presets = Object.fromEntries(REVISED.map((preset) => [preset.presetId, preset]));
  return structuredClone({ version: 1, presets, deleted: ['korvel4k_style_flower_offset'], order: ORDER });
}
