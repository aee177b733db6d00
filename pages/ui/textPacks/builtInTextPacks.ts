// The six text packs that ship with the program, built from the built-in style and motion presets
// they name.
import { TEXT_PACK_DOMAINS } from '../../../project/ui/model/clipParts.ts';
import { normalizeTextPack, type TextPack, type TextPackCategory } from './textPack.ts';

const SANS_1 = 'PingFang TC, Noto Sans TC, system-ui, sans-serif';
const SANS_2 = 'Noto Sans TC, PingFang TC, system-ui, sans-serif';
const SERIF = 'Songti TC, Noto Serif TC, serif';

type Style = Record<string, unknown>;
const stroke = (color: string, width: number, opacity: number, position?: 'outside') => ({
  id: 'stroke_1',
  enabled: true,
  order: 0,
  color,
  width,
  opacity,
  ...(position ? { position } : {}),
});
const shadow = (color: string, blur: number, opacity: number, x: number, y: number) => ({ enabled: true, color, blur, opacity, x, y });
const glow = (color: string, intensity: number, blur: number, opacity: number) => ({ enabled: true, color, intensity, blur, opacity });
const gradient = (colors: readonly string[], angle: number) => ({ enabled: true, colors, angle });
const box = (color: string, opacity: number, borderRadius: number, paddingX: number, paddingY: number, enabled = true) => ({
  enabled,
  color,
  opacity,
  borderRadius,
  paddingX,
  paddingY,
});
const style = (fontFamily: string, fontSize: number, fontWeight: string, color: string, extra: Style, backgroundColor = 'rgba(0, 0, 0, 0)'): Style => ({
  fontFamily,
  fontSize,
  fontWeight,
  color,
  backgroundColor,
  strokes: [],
  backgroundBox: box('#0d1420', 0, 0, 0, 0, false),
  ...extra,
});

/** The built-in style presets the packs are made of. */
const STYLE_PRESETS: Readonly<Record<string, Style>> = {
  korvel4k_style_headline_gradient: style(SANS_1, 132, '900', '#ffffff', {
    strokes: [stroke('#0d1420', 12, 0.88)],
    gradient: gradient(['#7ef0d8', '#42d1b6', '#1a9e8f'], 90),
    shadow: shadow('#000000', 26, 0.62, 0, 8),
  }),
  korvel4k_style_subtitle_teal_keyword: style(SANS_2, 72, '900', '#70ecd5', {
    strokes: [stroke('#061916', 9, 0.94, 'outside')],
    glow: glow('#42d1b6', 1.05, 20, 0.4),
    shadow: shadow('#000000', 12, 0.5, 0, 4),
  }),
  korvel4k_style_subtitle_yellow_stroke: style(SANS_2, 68, '900', '#ffe266', {
    strokes: [stroke('#000000', 9, 0.92, 'outside')],
    shadow: shadow('#000000', 12, 0.52, 0, 4),
  }),
  korvel4k_style_title_electric_blue: style(SANS_1, 124, '900', '#dff8ff', {
    strokes: [stroke('#071a3d', 12, 0.95, 'outside')],
    glow: glow('#31bfff', 1.55, 42, 0.7),
    gradient: gradient(['#ffffff', '#63dcff', '#3377ff'], 90),
    shadow: shadow('#00091f', 24, 0.72, 0, 8),
  }),
  korvel4k_style_title_documentary_serif: style(SERIF, 104, '700', '#f6ead4', { shadow: shadow('#000000', 22, 0.58, 0, 6), letterSpacing: 4 }),
  korvel4k_style_title_breaking_news: style(
    SANS_1,
    102,
    '900',
    '#ffffff',
    { shadow: shadow('#000000', 16, 0.5, 0, 5), backgroundBox: box('#b71c30', 0.94, 4, 34, 15) },
    'rgba(183, 28, 48, 0.92)',
  ),
};

const motion = (type: string, duration: number, easing: string, intensity?: number) => ({
  enabled: true,
  type,
  duration,
  easing,
  ...(intensity === undefined ? {} : { intensity }),
});

/** The built-in motion presets the packs are made of: enter, then exit. */
const MOTION_PRESETS: Readonly<Record<string, readonly [Style, Style]>> = {
  korvel4k_motion_zoom_punch: [motion('zoomIn', 0.42, 'easeOutBack', 180), motion('zoomOut', 0.24, 'easeInCubic', 160)],
  korvel4k_motion_slide_up: [motion('slideInUp', 0.35, 'easeOutCubic', 100), motion('slideOutUp', 0.25, 'easeInCubic', 100)],
  korvel4k_motion_snap_pop: [motion('popIn', 0.3, 'easeOutBack', 120), motion('fadeOut', 0.2, 'easeOutCubic')],
  korvel4k_motion_blur_in: [motion('blurIn', 0.5, 'easeOutCubic', 120), motion('blurOut', 0.35, 'easeInCubic')],
  korvel4k_motion_soft_zoom: [motion('zoomIn', 0.8, 'easeOutCubic', 50), motion('fadeOut', 0.38, 'easeInOutCubic')],
  korvel4k_motion_news_left: [motion('slideInLeft', 0.24, 'easeOutCubic', 220), motion('slideOutLeft', 0.2, 'easeInCubic', 220)],
};

interface BuiltInRow {
  readonly id: string;
  readonly name: string;
  readonly category: TextPackCategory;
  readonly stylePreset: string;
  readonly motionPreset: string;
  readonly tags: readonly string[];
  readonly summary: readonly string[];
  readonly sampleText: string;
  readonly background: string;
  readonly accent: string;
  readonly captionLayout?: true;
  readonly dynamicCaption?: Style;
  readonly loopAnimation?: Style;
  readonly advancedText?: Style;
}

const caption = (
  mode: string,
  activeAnimation: string,
  highlightColor: string,
  keywordColor: string,
  inactiveOpacity: number,
  animationIntensity: number,
  phraseSize: number,
) => ({
  mode,
  activeAnimation,
  highlightColor,
  keywordColor,
  inactiveOpacity,
  animationIntensity,
  phraseSize,
  keywords: [],
});
const extrusion = (extrusionDepth: number, extrusionAngle: number, extrusionColor: string, tiltX: number, tiltY: number, perspective: number) => ({
  curve: 0,
  extrusionEnabled: true,
  extrusionDepth,
  extrusionAngle,
  extrusionColor,
  tiltX,
  tiltY,
  perspective,
});

const ROWS: readonly BuiltInRow[] = [
  {
    id: 'korvel-pack-brand-impact',
    name: '柯維·青綠重擊',
    category: 'brand',
    stylePreset: 'korvel4k_style_headline_gradient',
    motionPreset: 'korvel4k_motion_zoom_punch',
    tags: ['柯維', '品牌', '開場', '青綠', '大標'],
    summary: ['青綠漸層大標', '放大重擊進場', '輕微立體傾斜'],
    sampleText: '如果資料會說話',
    background: 'linear-gradient(135deg, #07101d, #123b43)',
    accent: '#42d1b6',
    advancedText: extrusion(7, 48, '#10201D', 0, -4, 900),
  },
  {
    id: 'korvel-pack-caption-word',
    name: '口播·青綠逐字',
    category: 'caption',
    stylePreset: 'korvel4k_style_subtitle_teal_keyword',
    motionPreset: 'korvel4k_motion_slide_up',
    tags: ['字幕', '口播', '逐字', '高亮', '教學'],
    summary: ['青綠關鍵詞', '逐字彈出', '兩行安全區'],
    sampleText: '先看證據，再下結論',
    background: 'linear-gradient(135deg, #091117, #182a31)',
    accent: '#70ecd5',
    captionLayout: true,
    dynamicCaption: caption('word', 'pop', '#FFE45C', '#42D1B6', 0.46, 76, 4),
  },
  {
    id: 'korvel-pack-caption-yellow-beat',
    name: '口播·黃字節拍',
    category: 'caption',
    stylePreset: 'korvel4k_style_subtitle_yellow_stroke',
    motionPreset: 'korvel4k_motion_snap_pop',
    tags: ['字幕', '黃字', '節拍', '強調', '短影音'],
    summary: ['黃字黑邊', '短句節拍跳動', '兩行安全區'],
    sampleText: '這句真的很重要',
    background: 'linear-gradient(135deg, #17150c, #332a08)',
    accent: '#ffe266',
    captionLayout: true,
    dynamicCaption: caption('phrase', 'bounce', '#FFFFFF', '#FFE266', 0.5, 82, 4),
  },
  {
    id: 'korvel-pack-title-neon',
    name: '科技·霓虹聚焦',
    category: 'title',
    stylePreset: 'korvel4k_style_title_electric_blue',
    motionPreset: 'korvel4k_motion_blur_in',
    tags: ['AI', '科技', '霓虹', '藍光', '標題'],
    summary: ['電光藍漸層', '模糊聚焦', '霓虹循環'],
    sampleText: 'AI ONLINE',
    background: 'radial-gradient(circle at 50% 20%, #16365c, #050813 70%)',
    accent: '#31bfff',
    loopAnimation: { enabled: true, type: 'neon', duration: 1.4, intensity: 44 },
    advancedText: extrusion(5, 62, '#071A3D', -3, 5, 850),
  },
  {
    id: 'korvel-pack-story-documentary',
    name: '敘事·暖白紀錄片',
    category: 'story',
    stylePreset: 'korvel4k_style_title_documentary_serif',
    motionPreset: 'korvel4k_motion_soft_zoom',
    tags: ['紀錄片', '故事', '暖白', '襯線', '引言'],
    summary: ['暖白襯線', '柔和靠近', '慢速漂浮'],
    sampleText: '我們為什麼害怕未來',
    background: 'linear-gradient(135deg, #221b16, #4a3c2f)',
    accent: '#f6ead4',
    loopAnimation: { enabled: true, type: 'float', duration: 3.2, intensity: 22 },
  },
  {
    id: 'korvel-pack-alert-news',
    name: '警示·紅白快訊',
    category: 'alert',
    stylePreset: 'korvel4k_style_title_breaking_news',
    motionPreset: 'korvel4k_motion_news_left',
    tags: ['警示', '快訊', '紅白', '新聞', '重點'],
    summary: ['紅底白字', '快速左切', '關鍵句滑入'],
    sampleText: '剛剛發生的事',
    background: 'linear-gradient(135deg, #21080d, #5f1220)',
    accent: '#ff5b70',
    dynamicCaption: caption('phrase', 'slide', '#FFFFFF', '#FFE45C', 0.55, 86, 5),
  },
];

const CAPTION_LAYOUT = { enabled: true, wrapMode: 'auto', maxLines: 2, preferredCharactersPerLine: 36, safeAreaMode: 'auto' };

function buildBuiltInTextPack(row: BuiltInRow): TextPack {
  const presetStyle = STYLE_PRESETS[row.stylePreset];
  if (!presetStyle) throw new Error(`Text Pack 找不到樣式 preset：${row.stylePreset}`);
  const motions = MOTION_PRESETS[row.motionPreset];
  if (!motions) throw new Error(`Text Pack 找不到動作 preset：${row.motionPreset}`);
  return normalizeTextPack(
    {
      schemaVersion: 1,
      id: row.id,
      name: row.name,
      version: '1.0.0',
      category: row.category,
      tags: row.tags,
      designCanvas: { width: 3840, height: 2160 },
      summary: row.summary,
      preview: { sampleText: row.sampleText, background: row.background, accent: row.accent },
      editableDomains: TEXT_PACK_DOMAINS,
      payload: {
        style: row.captionLayout ? { ...presetStyle, captionLayout: CAPTION_LAYOUT } : presetStyle,
        enterAnimation: motions[0],
        exitAnimation: motions[1],
        dynamicCaption: row.dynamicCaption ?? null,
        loopAnimation: row.loopAnimation ?? null,
        advancedText: row.advancedText ?? null,
      },
    },
    'built_in',
  );
}

let built: readonly TextPack[] | undefined;

export function builtInTextPacks(): readonly TextPack[] {
  built ??= ROWS.map(buildBuiltInTextPack);
  return built;
}
