// The "綜藝字" pack: nine complete variety-show presets with recipes, designed on a 3840 × 2160 canvas.
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { normalizeRecipe } from './styleRecipes.ts';

const ROUND = 'Chiron GoRound TC, Chiron Hei HK, PingFang TC, sans-serif';
const STAMP = '2026-11-03T00:00:00.000Z';

type VarietyRow = readonly [string, string, string, string, number, string, readonly (readonly [string, number])[], Record<string, unknown>];

const shadow = (color: string, blur: number, x: number, y: number) => ({ enabled: true, color, blur, opacity: 0.8, x, y });
const glow = (color: string, blur: number) => ({ enabled: true, color, blur, opacity: 0.85, intensity: 1.2 });
const gradient = (colors: readonly string[]) => ({
  enabled: true,
  type: 'linear',
  angle: 180,
  colors,
  stops: colors.map((_, index) => Math.round((index * 100) / (colors.length - 1))),
});

// name, sample, source label, font, size, colour, strokes (colour, width), other look
const ROWS: readonly VarietyRow[] = [
  [
    '綜藝字01',
    '有限的時間之內可以吃幾個披薩',
    '仿造01',
    ROUND,
    252,
    '#ffd34e',
    [
      ['#6e2f10', 14],
      ['#fff0c8', 24],
    ],
    { gradient: gradient(['#fff3a0', '#ffd34e', '#ff9d1e']) },
  ],
  ['綜藝字02', '人的話已經基本上是坐滿了', '仿造02', ROUND, 287, '#ffffff', [['#ff7ae6', 3]], { glow: glow('#ff7ae6', 40) }],
  ['綜藝字03', '我是覺得已經很高分了', '仿造03', ROUND, 358, '#ff7c01', [], { shadows: [{ id: 'shadow_1', order: 0, ...shadow('#5a2300', 0, 10, 14) }] }],
  ['綜藝字04', '有那種燒焦的苦味', '仿造04', ROUND, 431, '#0a0a0a', [['#ffffff', 30]], { shadow: shadow('#000000', 18, 0, 12) }],
  ['綜藝字05', '大概是200多元就可以吃的很飽', '仿造05', ROUND, 255, 'rgba(255,255,255,0.22)', [['#ffffff', 10]], { glow: glow('#9fe8ff', 36) }],
  [
    '綜藝字06',
    '帶有一點淡淡的對鹹蛋黃味',
    '仿造07',
    ROUND,
    287,
    '#f7b733',
    [
      ['#2b1a0c', 12],
      ['#f2931e', 26],
    ],
    { gradient: gradient(['#ffe39a', '#f7b733']) },
  ],
  [
    '綜藝字07',
    '後面吃起來味道都變比較清淡一點',
    '仿造08',
    ROUND,
    235,
    '#ffffff',
    [
      ['#aab6ec', 16],
      ['#ffffff', 28],
    ],
    { shadow: shadow('#3b4a8c', 12, 0, 10) },
  ],
  [
    '綜藝字08',
    '童年回憶！你有多久沒逛夜市？',
    '仿造09',
    'Noto Sans CJK TC, PingFang TC, sans-serif',
    244,
    '#f1e6ff',
    [
      ['#9a55e8', 16],
      ['#6a2fb8', 16],
      ['#6a2fb8', 16],
      ['#6a2fb8', 16],
      ['#6a2fb8', 16],
    ],
    { gradient: gradient(['#ffffff', '#f1e6ff', '#c9a6ff']) },
  ],
  [
    '綜藝字09',
    '很亮哦',
    '仿造10',
    ROUND,
    400,
    '#fff2b0',
    [
      ['#8a3a1c', 18],
      ['#f4b49a', 34],
      ['#d9552b', 48],
    ],
    { gradient: gradient(['#fffbe0', '#fff2b0', '#ffc94a']), shadow: shadow('#4a1a08', 0, 12, 18) },
  ],
];

// Preset 09's small words around its main line.
const SPARKS = ['哇', '亮', '閃', '燈', '光', '耀'].map((text, index) => ({
  id: `spark_${index + 1}`,
  name: `點綴 ${index + 1}`,
  contentSource: 'custom',
  text,
  style: {
    fontSize: 120,
    color: '#fff2b0',
    xPercent: 20 + index * 12,
    yPercent: index % 2 === 0 ? 40 : 88,
    strokes: [{ id: 'edge', enabled: true, color: '#8a3a1c', width: 10, opacity: 1, order: 0, position: 'outside' }],
  },
}));

function recipeOf(fontFamily: string, graphicLayers: readonly object[]) {
  return normalizeRecipe({
    schemaVersion: 1,
    authorFps: 30,
    motion: {
      enter: { enabled: false, type: 'fadeIn', durationFrames: 12, delayFrames: 0, startOffsetFrames: 0 },
      loop: { enabled: false, type: 'pulse', periodFrames: 48 },
      exit: { enabled: false, type: 'fadeOut', durationFrames: 9, delayFrames: 0, startOffsetFrames: 0 },
    },
    sound: { enabled: false, source: 'builtin', soundId: 'pop', offsetFrames: 0 },
    dynamicCaption: { mode: 'off' },
    graphicLayers,
    stickers: [],
    textRunRules: [],
    layoutVariants: {},
    dependencies: { fonts: [{ family: fontFamily.split(',')[0].trim(), weight: '900', source: '使用者現有字型', license: '使用者保留原字型授權' }] },
  });
}

let built: readonly Record<string, unknown>[] | undefined;

/** The nine variety presets as text style presets, built once and handed out as fresh copies. */
export function varietyPackPresets(): Record<string, unknown>[] {
  built ??= ROWS.map(([name, sampleText, sourceLabel, fontFamily, fontSize, color, strokes, look], index) => {
    const ordinal = index + 1;
    const style = normalizeTextStyle({
      fontFamily,
      fontSize,
      fontWeight: '900',
      color,
      align: 'center',
      xPercent: 50,
      yPercent: 66,
      widthPercent: 100,
      letterSpacing: 0,
      lineHeight: 1.18,
      strokes: strokes.map(([strokeColor, width], order) => ({
        id: `variety_stroke_${order + 1}`,
        enabled: true,
        color: strokeColor,
        width,
        opacity: 1,
        order,
        position: 'outside',
      })),
      ...look,
    });
    return {
      id: `korvel4k_variety_pack_${String(ordinal).padStart(2, '0')}`,
      presetType: 'textStyle',
      presetName: name,
      version: '1.0.0',
      sourceLabel,
      style,
      designCanvas: { width: 3840, height: 2160 },
      recipe: recipeOf(fontFamily, ordinal === 9 ? SPARKS : []),
      catalog: { categoryId: 'legacy-variety', role: 'emphasis', ordinal },
      preview: { sampleText, summary: ['綜藝字'] },
      createdAt: STAMP,
      updatedAt: STAMP,
    };
  });
  return structuredClone(built) as Record<string, unknown>[];
}

/** The text packs of built-in presets, with the presets each lists. */
export const TEXT_PACKS = [{ id: 'variety-text-pack', name: '綜藝字', categories: [] as string[], presets: varietyPackPresets }] as const;

/** Every preset of every built-in text pack. */
export function allPackPresets(): Record<string, unknown>[] {
  return TEXT_PACKS.flatMap((pack) => pack.presets());
}

/** Saved copies of pack presets brought up to date; the variety pack has nothing to refresh, so the library is handed back. */
export function refreshSavedPresets<T>(library: T): T {
  return library;
}
