// The presets the editor ships: the built-in style and motion tables, and the default preset library
// they make together with the POP looks, the variety pack and the factory style patch.
import { popStyles } from '../textCards/presetTables.ts';
import { varietyPackPresets } from '../textCards/varietyPack.ts';
import { currentFactoryStylePatch, mergeFactoryStylePatch, type FactoryStylePatch } from './factoryPatch.ts';
import { normalizeTextMotionPreset, normalizeTextStylePreset, type TextPresetLibrary } from './textPresets.ts';

const SANS_1 = 'PingFang TC, Noto Sans TC, system-ui, sans-serif';
const SANS_2 = 'Noto Sans TC, PingFang TC, system-ui, sans-serif';
const SERIF = 'Songti TC, Noto Serif TC, serif';
const HAND = 'Klee, 娃娃體-繁, PingFang TC, cursive';
const BUILT_IN_DATE = '2026-08-28T00:00:00.000Z';
const DESIGN_4K = { width: 3840, height: 2160 } as const;

type Layers = Record<string, unknown>;

const stroke = (color: string, width: number, opacity: number, position?: 'outside' | 'center') => ({
  enabled: true,
  color,
  width,
  opacity,
  order: 0,
  ...(position ? { position } : {}),
});
const glow = (color: string, intensity: number, blur: number, opacity: number) => ({ enabled: true, color, intensity, blur, opacity });
const gradient = (colors: readonly string[], angle: number) => ({ enabled: true, colors, angle });
const shadow = (color: string, blur: number, opacity: number, x: number, y: number, enabled = true) => ({ enabled, color, blur, opacity, x, y });
const box = (color: string, opacity: number, borderRadius: number, paddingX: number, paddingY: number, enabled = true) => ({
  enabled,
  color,
  opacity,
  borderRadius,
  paddingX,
  paddingY,
});
const CLEAR = 'rgba(0, 0, 0, 0)';

type StyleRow = readonly [id: string, name: string, sample: string, font: string, size: number, weight: string, fill: string, background: string, layers: Layers];

// id, name, sample text, font, size, weight, fill colour, background colour, layers and other keys
const STYLE_ROWS: readonly StyleRow[] = [
  [
    'headline_white_teal',
    '主標·白字青框',
    '如果資料會說話',
    SANS_1,
    120,
    '900',
    '#ffffff',
    CLEAR,
    { strokes: [stroke('#42d1b6', 10, 0.92)], shadow: shadow('#000000', 24, 0.6, 0, 8) },
  ],
  [
    'headline_gradient',
    '大標·青綠漸層',
    '一步一步來',
    SANS_1,
    132,
    '900',
    '#ffffff',
    CLEAR,
    { strokes: [stroke('#0d1420', 12, 0.88)], gradient: gradient(['#7ef0d8', '#42d1b6', '#1a9e8f'], 90), shadow: shadow('#000000', 26, 0.62, 0, 8) },
  ],
  [
    'keyword_yellow',
    '重點·黃字高亮',
    '重點在這裡',
    SANS_1,
    96,
    '900',
    '#ffd23f',
    'rgba(255, 210, 63, 0.16)',
    {
      strokes: [stroke('#1d1200', 8, 0.85)],
      glow: glow('#ffd23f', 1.2, 32, 0.55),
      shadow: shadow('#000000', 20, 0.55, 0, 6),
      backgroundBox: box('#ffd23f', 0.16, 16, 24, 10),
    },
  ],
  [
    'narration_box',
    '旁白·深底橫條',
    '其實我想說的是',
    SANS_2,
    72,
    '700',
    '#f4f1e8',
    'rgba(15, 18, 22, 0.58)',
    { shadow: shadow('#000000', 18, 0.42, 0, 6), backgroundBox: box('#0f1216', 0.72, 14, 32, 16) },
  ],
  [
    'question_red',
    '提問·紅底白字',
    '你覺得呢？',
    SANS_1,
    96,
    '900',
    '#ffffff',
    'rgba(190, 36, 58, 0.78)',
    { strokes: [stroke('#26050a', 6, 0.75)], shadow: shadow('#000000', 18, 0.55, 0, 6), backgroundBox: box('#be243a', 0.78, 12, 32, 16) },
  ],
  [
    'data_number',
    '數據·青綠大數字',
    '87',
    SANS_1,
    140,
    '900',
    '#42d1b6',
    CLEAR,
    { strokes: [stroke('#0d1420', 10, 0.9)], glow: glow('#42d1b6', 1.4, 40, 0.6), shadow: shadow('#000000', 22, 0.6, 0, 6) },
  ],
  ['quote_light', '引言·白字細體', '閱讀，行動，創造', SANS_2, 84, '400', '#ffffff', CLEAR, { shadow: shadow('#000000', 20, 0.5, 0, 4) }],
  [
    'tag_pill',
    '標籤·青綠膠囊',
    'AI 實測',
    SANS_2,
    56,
    '700',
    '#0d1420',
    'rgba(66, 209, 182, 0.92)',
    { shadow: shadow('#000000', 14, 0.4, 0, 4), backgroundBox: box('#42d1b6', 0.92, 40, 28, 12) },
  ],
  [
    'subtitle_stroke',
    '字幕·白字黑邊',
    '這是口播字幕',
    SANS_2,
    64,
    '700',
    '#ffffff',
    CLEAR,
    { strokes: [stroke('#000000', 8, 0.88)], shadow: shadow('#000000', 14, 0.5, 0, 4) },
  ],
  [
    'cta_box',
    '強調·青綠底白字',
    '訂閱看更多',
    SANS_1,
    88,
    '900',
    '#ffffff',
    'rgba(26, 158, 143, 0.85)',
    {
      strokes: [stroke('#0d1420', 6, 0.8)],
      glow: glow('#42d1b6', 1.1, 28, 0.5),
      shadow: shadow('#000000', 20, 0.6, 0, 6),
      backgroundBox: box('#1a9e8f', 0.85, 18, 32, 16),
    },
  ],
  [
    'title_electric_blue',
    '科技·電光藍',
    'AI 正在改變什麼',
    SANS_1,
    124,
    '900',
    '#dff8ff',
    CLEAR,
    {
      strokes: [stroke('#071a3d', 12, 0.95, 'outside')],
      glow: glow('#31bfff', 1.55, 42, 0.7),
      gradient: gradient(['#ffffff', '#63dcff', '#3377ff'], 90),
      shadow: shadow('#00091f', 24, 0.72, 0, 8),
    },
  ],
  [
    'title_documentary_serif',
    '紀錄片·暖白襯線',
    '我們為什麼害怕未來',
    SERIF,
    104,
    '700',
    '#f6ead4',
    CLEAR,
    { shadow: shadow('#000000', 22, 0.58, 0, 6), letterSpacing: 4 },
  ],
  [
    'title_breaking_news',
    '新聞·紅白快訊',
    '剛剛發生的事',
    SANS_1,
    102,
    '900',
    '#ffffff',
    'rgba(183, 28, 48, 0.92)',
    { shadow: shadow('#000000', 16, 0.5, 0, 5), backgroundBox: box('#b71c30', 0.94, 4, 34, 15) },
  ],
  [
    'title_note_yellow',
    '筆記·暖黃手寫感',
    '柯維的筆記',
    HAND,
    110,
    '700',
    '#ffe27a',
    CLEAR,
    { strokes: [stroke('#241c08', 7, 0.82, 'outside')], shadow: shadow('#000000', 18, 0.48, 3, 7), letterSpacing: 2 },
  ],
  [
    'title_chapter_bar',
    '章節·青綠左標',
    '02  為什麼會失準',
    SANS_1,
    92,
    '900',
    '#eafffb',
    'rgba(13, 20, 32, 0.86)',
    { shadow: shadow('#000000', 16, 0.45, 0, 4), backgroundBox: box('#0d1420', 0.9, 8, 38, 18), align: 'left' },
  ],
  ['title_minimal_end', '片尾·極簡白字', '我們下次見', SANS_2, 82, '600', '#ffffff', CLEAR, { shadow: shadow('#000000', 18, 0.5, 0, 4), letterSpacing: 6 }],
  [
    'subtitle_yellow_stroke',
    '字幕·黃字黑邊',
    '這句是重點',
    SANS_2,
    68,
    '900',
    '#ffe266',
    CLEAR,
    { strokes: [stroke('#000000', 9, 0.92, 'outside')], shadow: shadow('#000000', 12, 0.52, 0, 4) },
  ],
  [
    'subtitle_teal_keyword',
    '字幕·青綠關鍵詞',
    '關鍵是驗證',
    SANS_2,
    72,
    '900',
    '#70ecd5',
    CLEAR,
    { strokes: [stroke('#061916', 9, 0.94, 'outside')], glow: glow('#42d1b6', 1.05, 20, 0.4), shadow: shadow('#000000', 12, 0.5, 0, 4) },
  ],
  [
    'subtitle_black_box',
    '字幕·黑底白字',
    '簡單清楚最重要',
    SANS_2,
    66,
    '700',
    '#ffffff',
    'rgba(0, 0, 0, 0.82)',
    { shadow: shadow('#000000', 0, 0, 0, 0, false), backgroundBox: box('#000000', 0.82, 6, 22, 10) },
  ],
  [
    'subtitle_double_stroke',
    '字幕·雙層外框',
    '手機畫面也看得清楚',
    SANS_2,
    70,
    '900',
    '#ffffff',
    CLEAR,
    { strokes: [stroke('#ffffff', 3, 0.9, 'center'), { ...stroke('#000000', 11, 0.92, 'outside'), order: 1 }], shadow: shadow('#000000', 14, 0.48, 0, 5) },
  ],
  [
    'quote_warm_box',
    '引言·暖灰底',
    '「先動手，再相信。」',
    SERIF,
    78,
    '600',
    '#fff7e9',
    'rgba(62, 55, 48, 0.72)',
    { shadow: shadow('#000000', 16, 0.38, 0, 4), backgroundBox: box('#3e3730', 0.76, 18, 32, 18), fontStyle: 'italic' },
  ],
  [
    'emphasis_warning',
    '警示·黑黃條',
    '這裡先停一下',
    SANS_1,
    96,
    '900',
    '#121212',
    'rgba(255, 204, 35, 0.96)',
    { shadow: shadow('#000000', 16, 0.48, 0, 6), backgroundBox: box('#ffcc23', 0.96, 6, 30, 14) },
  ],
  [
    'emphasis_error_glow',
    '錯誤·紅光大字',
    '這樣做是錯的',
    SANS_1,
    116,
    '900',
    '#ffebee',
    CLEAR,
    { strokes: [stroke('#7a071a', 10, 0.95, 'outside')], glow: glow('#ff244f', 1.5, 44, 0.72), shadow: shadow('#160006', 24, 0.7, 0, 8) },
  ],
  [
    'emphasis_success',
    '成功·青綠亮牌',
    '實測成功',
    SANS_1,
    104,
    '900',
    '#06241e',
    'rgba(106, 238, 209, 0.94)',
    { shadow: shadow('#000000', 18, 0.48, 0, 6), backgroundBox: box('#6aeed1', 0.94, 14, 30, 14) },
  ],
  [
    'emphasis_blue_compare',
    '對比·藍底白字',
    '說法 vs 實測',
    SANS_1,
    94,
    '900',
    '#ffffff',
    'rgba(35, 90, 196, 0.9)',
    { strokes: [stroke('#07183d', 6, 0.82)], shadow: shadow('#000000', 18, 0.52, 0, 5), backgroundBox: box('#235ac4', 0.9, 10, 28, 13) },
  ],
  [
    'emphasis_purple_question',
    '反問·紫光字',
    '真的是這樣嗎？',
    SANS_1,
    108,
    '900',
    '#f8efff',
    CLEAR,
    {
      strokes: [stroke('#28103e', 10, 0.92, 'outside')],
      glow: glow('#b673ff', 1.35, 38, 0.62),
      gradient: gradient(['#ffffff', '#d8a8ff', '#9f6cff'], 90),
      shadow: shadow('#000000', 22, 0.58, 0, 7),
    },
  ],
  [
    'data_gold',
    '數據·黃金大字',
    '26 tok/s',
    SANS_1,
    150,
    '900',
    '#ffe082',
    CLEAR,
    {
      strokes: [stroke('#3b2200', 11, 0.94, 'outside')],
      glow: glow('#ffbd2e', 1.2, 34, 0.56),
      gradient: gradient(['#fff8c7', '#ffc83d', '#d18a00'], 90),
      shadow: shadow('#000000', 22, 0.65, 0, 8),
    },
  ],
  [
    'data_rank',
    '排名·紅白榜',
    'TOP 3',
    SANS_1,
    120,
    '900',
    '#ffffff',
    'rgba(177, 22, 48, 0.92)',
    { strokes: [stroke('#310008', 7, 0.88)], shadow: shadow('#000000', 18, 0.55, 0, 6), backgroundBox: box('#b11630', 0.92, 10, 28, 14) },
  ],
  [
    'tag_navy',
    '標籤·深藍膠囊',
    '本機 AI',
    SANS_2,
    56,
    '800',
    '#8ef1df',
    'rgba(13, 35, 57, 0.95)',
    { shadow: shadow('#000000', 12, 0.42, 0, 4), backgroundBox: box('#0d2339', 0.95, 40, 28, 11) },
  ],
  [
    'tag_source',
    '來源·灰色小標',
    '資料來源：公開頁面',
    SANS_2,
    46,
    '600',
    '#d6d9de',
    'rgba(42, 47, 55, 0.82)',
    { shadow: shadow('#000000', 0, 0, 0, 0, false), backgroundBox: box('#2a2f37', 0.82, 8, 18, 8), align: 'left' },
  ],
  [
    'flower_offset',
    '花字·青黃錯位',
    '柯維的花字',
    SANS_1,
    126,
    '900',
    '#ffffff',
    CLEAR,
    {
      strokes: [stroke('#0d1420', 9, 0.96, 'outside')],
      // The single shadow is left to its defaults; the layers below are what is drawn.
      shadow: undefined,
      shadows: [shadow('#42d1b6', 0, 1, 10, 10), shadow('#ffd23f', 0, 0.96, 18, 18), shadow('#07182d', 12, 0.72, 24, 24)],
    },
  ],
];

/** The style of a table row: its fonts and colours, a hidden box, and its own layers. */
function rowStyle([, , , fontFamily, fontSize, fontWeight, color, backgroundColor, layers]: StyleRow): Record<string, unknown> {
  return { fontFamily, fontSize, fontWeight, color, backgroundColor, strokes: [], backgroundBox: box('#0d1420', 0, 0, 0, 0, false), ...layers };
}

/** The built-in style presets of the table, as stored (before normalising). */
export function builtInStyleRecords(): Record<string, unknown>[] {
  return STYLE_ROWS.map((row) => ({
    presetId: `korvel4k_style_${row[0]}`,
    presetName: row[1],
    style: rowStyle(row),
    preview: { sampleText: row[2] },
    createdAt: BUILT_IN_DATE,
    updatedAt: BUILT_IN_DATE,
  }));
}

type Animation = readonly [type: string, duration: number, easing: string, intensity?: number] | 'off';

const animation = (value: Animation) =>
  value === 'off'
    ? { enabled: false }
    : { enabled: true, type: value[0], duration: value[1], easing: value[2], ...(value[3] === undefined ? {} : { intensity: value[3] }) };

// id, name, enter, exit, sample text
const MOTION_ROWS: readonly (readonly [string, string, Animation, Animation, string])[] = [
  ['snap_pop', '快彈（重點）', ['popIn', 0.3, 'easeOutBack', 120], ['fadeOut', 0.2, 'easeOutCubic'], '重點出現'],
  ['soft_fade', '柔入柔出（旁白）', ['fadeIn', 0.45, 'easeOutCubic'], ['fadeOut', 0.3, 'easeInOutCubic'], '旁白進場'],
  ['typewriter', '打字機（逐字）', ['typewriter', 0.9, 'linear'], 'off', '逐字顯示'],
  ['slide_left', '左滑入（列表）', ['slideInLeft', 0.38, 'easeOutCubic', 140], ['slideOutRight', 0.28, 'easeInCubic', 140], '左滑進場'],
  ['slide_up', '上滑入（字幕）', ['slideInUp', 0.35, 'easeOutCubic', 100], ['slideOutUp', 0.25, 'easeInCubic', 100], '上滑進場'],
  ['zoom_punch', '放大重擊（開場）', ['zoomIn', 0.42, 'easeOutBack', 180], ['zoomOut', 0.24, 'easeInCubic', 160], '開場衝擊'],
  ['bounce', '彈跳（活潑）', ['bounceIn', 0.55, 'easeOutBack', 140], ['popOut', 0.22, 'easeInBack'], '彈跳進場'],
  ['blur_in', '模糊聚焦（氛圍）', ['blurIn', 0.5, 'easeOutCubic', 120], ['blurOut', 0.35, 'easeInCubic'], '氛圍進場'],
  ['slide_right', '右滑入（對比）', ['slideInRight', 0.38, 'easeOutCubic', 140], ['slideOutLeft', 0.28, 'easeInCubic', 140], '右滑進場'],
  ['fade_only', '純淡入（無退場）', ['fadeIn', 0.4, 'easeInOutCubic'], 'off', '純淡入'],
  ['slide_down', '下滑入（上方標題）', ['slideInDown', 0.38, 'easeOutCubic', 120], ['slideOutUp', 0.26, 'easeInCubic', 100], '從上方出現'],
  ['fast_typewriter', '快速打字（短句）', ['typewriter', 0.48, 'linear'], ['fadeOut', 0.18, 'easeInCubic'], '快速輸入'],
  ['slow_typewriter', '慢速打字（引言）', ['typewriter', 1.6, 'linear'], 'off', '慢慢說完一句話'],
  ['soft_zoom', '柔和放大（紀錄片）', ['zoomIn', 0.8, 'easeOutCubic', 50], ['fadeOut', 0.38, 'easeInOutCubic'], '緩慢接近'],
  ['hard_pop', '重擊快彈（數據）', ['popIn', 0.2, 'easeOutBack', 220], ['popOut', 0.16, 'easeInBack', 180], '87%'],
  ['blur_fade', '雲霧聚焦（引言）', ['blurIn', 0.75, 'easeOutCubic', 180], ['fadeOut', 0.4, 'easeInOutCubic'], '看清楚之後'],
  ['question_bounce', '反問彈跳（互動）', ['bounceIn', 0.42, 'easeOutBack', 190], ['fadeOut', 0.24, 'easeInCubic'], '你覺得呢？'],
  ['news_left', '快訊左切（新聞）', ['slideInLeft', 0.24, 'easeOutCubic', 220], ['slideOutLeft', 0.2, 'easeInCubic', 220], '剛剛發生'],
  ['compare_right', '對比右切（前後）', ['slideInRight', 0.26, 'easeOutCubic', 220], ['slideOutRight', 0.2, 'easeInCubic', 220], 'Before / After'],
  ['end_fade', '片尾長淡出', ['fadeIn', 0.6, 'easeOutCubic'], ['fadeOut', 0.9, 'easeInOutCubic'], '我們下次見'],
  ['stamp', '蓋章重擊（綜藝）', ['stampIn', 0.35, 'linear', 80], ['flickerOut', 0.4, 'linear'], '結論！'],
  ['drop', '掉落彈跳（搞笑）', ['dropIn', 0.6, 'linear', 100], ['dropOut', 0.45, 'linear', 100], '掉下來了'],
  ['shake_in', '抖動進場（驚訝）', ['shakeIn', 0.45, 'linear', 100], ['popOut', 0.2, 'easeInBack'], '嚇死我了'],
  ['spin', '旋轉進場（轉場字）', ['spinIn', 0.5, 'linear', 80], ['spinOut', 0.4, 'linear', 80], '換個話題'],
];

/** The built-in motion presets of the table, as stored (before normalising). */
export function builtInMotionRecords(): Record<string, unknown>[] {
  return MOTION_ROWS.map(([id, presetName, enter, exit, sampleText]) => ({
    presetId: `korvel4k_motion_${id}`,
    presetName,
    enterAnimation: animation(enter),
    exitAnimation: animation(exit),
    preview: { sampleText },
    createdAt: BUILT_IN_DATE,
    updatedAt: BUILT_IN_DATE,
  }));
}

/** The POP looks as stored presets; a look with advanced text was designed on a 4K canvas. */
function popPresetRecords(): Record<string, unknown>[] {
  return popStyles().map((pop) => ({
    presetId: pop.id,
    presetName: pop.name,
    style: pop.style,
    ...(pop.advancedText ? { advancedText: pop.advancedText, designCanvas: DESIGN_4K } : {}),
    preview: { sampleText: pop.sampleText },
    createdAt: BUILT_IN_DATE,
    updatedAt: BUILT_IN_DATE,
  }));
}

/** The variety pack's presets, which name their id `id`, as stored presets. */
function varietyPresetRecords(): Record<string, unknown>[] {
  return varietyPackPresets().map(({ id, sourceLabel: _label, ...preset }) => ({ presetId: id, ...preset }));
}

let built: { readonly patch: FactoryStylePatch; readonly library: TextPresetLibrary } | undefined;

/**
 * The library a new project starts with: the built-in styles, the POP looks and the variety pack
 * with the factory patch merged in (its new presets added), then the built-in motions. Built once
 * for each patch that becomes current.
 */
export function defaultTextPresetLibrary(): TextPresetLibrary {
  const patch = currentFactoryStylePatch();
  if (built?.patch !== patch) {
    const styles = mergeFactoryStylePatch([...builtInStyleRecords(), ...popPresetRecords(), ...varietyPresetRecords()], patch, true);
    built = {
      patch,
      library: {
        textStyles: styles.map((preset, index) => normalizeTextStylePreset(preset, index)),
        textMotions: builtInMotionRecords().map((preset, index) => normalizeTextMotionPreset(preset, index)),
      },
    };
  }
  return built.library;
}
