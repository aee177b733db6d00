// The built-in text looks: the scene presets and the POP table addressed by id, and the refresh
// of saved copies of earlier scene presets the user never touched.
import { stableJson } from './styleRecipes.ts';

export interface PopStyle {
  readonly id: string;
  readonly name: string;
  readonly sampleText: string;
  readonly style: Record<string, unknown>;
  readonly series?: string;
  readonly advancedText?: Record<string, unknown>;
}

const SANS = 'PingFang TC, Noto Sans TC, system-ui, sans-serif';
const HUNINN = '"jf-openhuninn-2.1", PingFang TC, sans-serif';
const box = (color: string, opacity = 0, borderRadius = 0, paddingX = 0, paddingY = 0, enabled = false) => ({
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
});
const shadowOf = (color: string, blur: number, opacity: number, x: number, y: number, enabled = true) => ({ enabled, color, blur, opacity, x, y });

type SceneRow = readonly [
  string,
  string,
  string,
  string,
  number,
  string,
  string,
  number,
  readonly [string, number] | undefined,
  readonly [string, number, number, number, number] | undefined,
  readonly [number, number, readonly string[], readonly number[]] | undefined,
];

// series_name, name, sample, font, size, weight, colour, spacing, stroke, shadow (colour, blur, x, y, opacity), extrusion (depth, angle, colours, stops)
const SCENES: readonly SceneRow[] = [
  ['impact_comic', '驚訝・亮黃重點', '太扯了吧！', 'Noto Sans CJK TC', 164, '900', '#FFDD32', -3, ['#13171D', 5], ['#13171D', 0, 0, 3, 0.9], undefined],
  [
    'impact_slash',
    '驚訝・金屬重擊',
    '竟然是你！',
    'Noto Sans CJK TC',
    200,
    '900',
    '#FFD758',
    -2,
    ['#70431A', 3],
    undefined,
    [27, 55, ['#E3A135', '#B36820', '#65371A'], [0, 50, 100]],
  ],
  ['aside_dry', '吐槽・淡淡吐槽', '我就靜靜看著', 'PingFang TC', 102, '600', '#F0F2F4', 4, undefined, ['#101419', 6, 0, 2, 0.5], undefined],
  ['aside_hand', 'OS・冷面旁白', '你開心就好⋯', 'PingFang TC', 102, '400', '#C8D1D9', 5, undefined, ['#101419', 4, 0, 2, 0.45], undefined],
  ['soft_cream', '可愛・莓粉圓字', '可愛犯規', HUNINN, 148, '400', '#FF99BE', 4, ['#FFF7FB', 3], ['#73304E', 3, 0, 2, 0.35], undefined],
  ['soft_pastel', '可愛・莓果軟糖', '可愛犯規', HUNINN, 225, '400', '#FFA9C9', 4, ['#FFF4F8', 3], undefined, [19, 70, ['#E978AC', '#A8477A'], [0, 100]]],
  [
    'suspense_quiet',
    '緊張・深紅警示',
    '事情不太對勁',
    'Noto Sans CJK TC',
    170,
    '900',
    '#FF626B',
    1,
    ['#47182A', 3],
    undefined,
    [25, 70, ['#AF2D4F', '#541A32', '#260F1E'], [0, 50, 100]],
  ],
  ['suspense_brush', '懸疑・冷白懸念', '誰在後面？', 'PingFang TC', 122, '600', '#D7E0E8', 12, undefined, ['#11151C', 6, 0, 2, 0.65], undefined],
  ['vlog_diary', '日記・安靜字句', '把日子過慢一點', 'Songti TC', 118, '700', '#FFFDF5', 5, undefined, ['#16231F', 6, 0, 2, 0.45], undefined],
  ['vlog_travel', '紀念・香檳浮雕', '今天值得紀念', 'Noto Sans CJK TC', 174, '900', '#EDD6B0', 5, undefined, undefined, [6, 55, ['#AD8B5B', '#6C583E'], [0, 100]]],
  ['caption_clear', '字幕・清楚白字', '我們等一下去哪裡？', 'PingFang TC', 94, '600', '#FFFFFF', 1, ['#14191F', 2.5], ['#14191F', 5, 0, 2, 0.6], undefined],
  ['caption_warm', '字幕・溫和對話', '先吃飯，再說吧。', 'PingFang TC', 94, '600', '#FFF5DA', 1, ['#20201E', 2], ['#14191F', 5, 0, 2, 0.5], undefined],
];

const sceneGradient = (colors: readonly string[], stops: readonly number[]) => ({ enabled: true, type: 'linear', angle: 180, colors, stops });
const sceneBevel = (depth: number, highlightColor: string, shadowColor: string) => ({
  enabled: true,
  depth,
  size: 1.5,
  angle: 315,
  opacity: 0.7,
  highlightColor,
  shadowColor,
});
const sceneLighting = (on: string, intensity: number, roughness: number, width: number, depth: number, ambient: number, shadeColor: string) => ({
  enabled: true,
  onFace: on.includes('face'),
  onSides: on.includes('sides'),
  onBevel: on.includes('bevel'),
  onBorder: false,
  angle: 315,
  height: 40,
  intensity,
  roughness,
  width,
  depth,
  ambient,
  highlightColor: '#FFFFFF',
  shadeColor,
});

// The raised looks: gradient face, bevel and lighting.
const SCENE_SURFACES: Readonly<Record<string, Record<string, unknown>>> = {
  impact_slash: {
    gradient: sceneGradient(['#FFF5B3', '#FFD85B', '#FFF4BC', '#EAA334'], [0, 42, 49, 100]),
    bevel: sceneBevel(2, '#FFFAD9', '#9E5E18'),
    lighting: sceneLighting('face sides bevel', 1.1, 32, 3, 18, 0.17, '#87491A'),
  },
  soft_pastel: {
    gradient: sceneGradient(['#FFE5EF', '#FFB4D0', '#F381AF'], [0, 46, 100]),
    bevel: sceneBevel(2.5, '#FFF8FC', '#D76598'),
    lighting: sceneLighting('face sides bevel', 0.85, 70, 4, 14, 0.12, '#BC4B7C'),
  },
  suspense_quiet: {
    gradient: sceneGradient(['#FF8A8C', '#F94962', '#B72C4F'], [0, 52, 100]),
    bevel: sceneBevel(1.3, '#FF9C9E', '#701D3E'),
    lighting: sceneLighting('sides bevel', 0.55, 80, 3, 25, 0.32, '#3C1024'),
  },
  vlog_travel: {
    gradient: sceneGradient(['#FFF9E8', '#EAD6B5', '#FDF1D7', '#D3B483'], [0, 44, 50, 100]),
    bevel: sceneBevel(2, '#FFFCEC', '#90764F'),
    lighting: sceneLighting('face bevel', 0.9, 55, 2.5, 13, 0.13, '#8A704C'),
  },
};

function sceneEntry([series, name, sampleText, fontFamily, fontSize, fontWeight, color, letterSpacing, stroke, shadow, extrusion]: SceneRow): PopStyle {
  const style = {
    fontFamily,
    fontSize,
    fontWeight,
    fontStyle: 'normal',
    color,
    letterSpacing,
    lineHeight: 1.2,
    backgroundColor: 'rgba(0, 0, 0, 0)',
    backgroundBox: box('#ffffff'),
    strokes: stroke ? [{ id: 'edge', enabled: true, color: stroke[0], width: stroke[1], opacity: 1, order: 0, position: 'outside' }] : [],
    shadow: shadow ? shadowOf(shadow[0], shadow[1], shadow[4], shadow[2], shadow[3]) : shadowOf('#000000', 7, 0.3, 0, 5),
    glow: { enabled: false, color: '#ffffff', blur: 0, opacity: 0, intensity: 1 },
    ...SCENE_SURFACES[series],
  };
  const advancedText = extrusion
    ? {
        curve: 0,
        extrusionEnabled: true,
        extrusionDepth: extrusion[0],
        extrusionAngle: extrusion[1],
        extrusionColors: extrusion[2],
        extrusionStops: extrusion[3],
        extrusionColor: extrusion[2][0],
        tiltX: 0,
        tiltY: 0,
        perspective: 900,
      }
    : { curve: 0, extrusionEnabled: false, tiltX: 0, tiltY: 0 };
  return { id: `korvel4k_pop_scene_${series}`, name, sampleText, series, style, advancedText };
}

type PopRow = readonly [string, string, string, Record<string, unknown>];

const stroke = (list: readonly (readonly [string, number])[]) =>
  list.map(([color, width], index) => ({ id: `pop_stroke_${index + 1}`, enabled: true, color, width, opacity: 1, order: index, position: 'outside' }));
const glowOf = (color: string, blur: number, opacity: number, intensity = 1) => ({ enabled: true, color, blur, opacity, intensity });
const labelBox = (color: string, opacity: number, radius: number, x: number, y: number) => box(color, opacity, radius, x, y, true);

const POPS: readonly PopRow[] = [
  ['variety_white_black', '綜藝白黑邊', '真的假的', { color: '#ffffff', strokes: stroke([['#111111', 14]]), shadow: shadowOf('#000000', 12, 0.5, 0, 8) }],
  [
    'variety_yellow',
    '綜藝黃',
    '重點來了',
    {
      color: '#ffe600',
      strokes: stroke([
        ['#111111', 12],
        ['#ffffff', 22],
      ]),
      shadow: shadowOf('#000000', 16, 0.45, 0, 10),
    },
  ],
  [
    'variety_red_burst',
    '爆炸紅',
    '爆炸好吃',
    {
      color: '#fff200',
      strokes: stroke([
        ['#d7000f', 14],
        ['#ffffff', 24],
      ]),
      shadow: shadowOf('#5a0000', 0, 0.9, 8, 12),
    },
  ],
  ['variety_pink', '粉紅少女', '好可愛～', { color: '#ff4f9a', strokes: stroke([['#ffffff', 16]]), glow: glowOf('#ff9cc8', 32, 0.7) }],
  ['variety_mint', '薄荷清新', '清爽一夏', { color: '#00c9b1', strokes: stroke([['#ffffff', 16]]), shadow: shadowOf('#00564c', 0, 0.8, 6, 8) }],
  ['variety_comic', '漫畫衝擊', '什麼！？', { color: '#ffffff', fontStyle: 'italic', strokes: stroke([['#000000', 16]]), shadow: shadowOf('#000000', 0, 1, 12, 12) }],
  ['variety_3d', '立體厚字', '超級厲害', { color: '#ffcf00', strokes: stroke([['#3b1d00', 10]]), shadow: shadowOf('#ff6a00', 0, 1, 8, 14) }],
  [
    'variety_ice',
    '冰藍雙邊',
    '冷靜一下',
    {
      color: '#ffffff',
      strokes: stroke([
        ['#1e6dff', 12],
        ['#ffffff', 22],
      ]),
      shadow: shadowOf('#001a4d', 16, 0.5, 0, 8),
    },
  ],
  ['neon_blue', '霓虹藍', '今晚出發', { color: '#e8fbff', fontWeight: '800', strokes: stroke([['#00a8ff', 4]]), glow: glowOf('#00d5ff', 44, 0.95, 1.6) }],
  ['neon_pink', '霓虹粉', '心動瞬間', { color: '#fff0fb', fontWeight: '800', strokes: stroke([['#ff2bd6', 4]]), glow: glowOf('#ff2bd6', 44, 0.95, 1.6) }],
  ['neon_green', '螢光綠', 'GO GO GO', { color: '#eaffd6', fontWeight: '800', strokes: stroke([['#39ff14', 4]]), glow: glowOf('#39ff14', 40, 0.9, 1.4) }],
  [
    'neon_gold',
    '閃耀金',
    '限時優惠',
    { color: '#ffe9a8', strokes: stroke([['#8a5a00', 8]]), glow: glowOf('#ffc93c', 36, 0.85, 1.3), shadow: shadowOf('#3d2600', 12, 0.6, 0, 6) },
  ],
  ['label_news', '新聞標題條', '最新消息', { color: '#ffffff', fontSize: 96, fontWeight: '800', backgroundBox: labelBox('#d62828', 0.95, 0, 44, 16) }],
  ['label_yellow_tag', '黃底黑字標籤', '必看', { color: '#111111', fontSize: 100, backgroundBox: labelBox('#ffd400', 1, 16, 36, 12) }],
  [
    'label_bubble',
    '對話泡泡',
    '我跟你說',
    { color: '#222222', fontSize: 92, fontWeight: '800', backgroundBox: labelBox('#ffffff', 0.96, 52, 44, 20), shadow: shadowOf('#000000', 20, 0.35, 0, 8) },
  ],
  ['label_warning', '警告黑黃', '注意！', { color: '#ffd400', fontSize: 100, backgroundBox: labelBox('#111111', 0.92, 8, 36, 12) }],
  ['label_pink_pill', '粉色膠囊標籤', '小技巧', { color: '#ffffff', fontSize: 92, fontWeight: '800', backgroundBox: labelBox('#ff4f9a', 0.95, 80, 48, 16) }],
  [
    'sub_clean',
    '乾淨白字幕',
    '其實我想說的是',
    { color: '#ffffff', fontSize: 80, fontWeight: '700', strokes: stroke([['#000000', 6]]), shadow: shadowOf('#000000', 16, 0.55, 0, 6) },
  ],
  ['sub_cinema', '電影感字幕', '那一年夏天', { color: '#f5f1e6', fontSize: 76, fontWeight: '600', letterSpacing: 4, shadow: shadowOf('#000000', 24, 0.6, 0, 4) }],
  ['sub_dark_bar', '黑底字幕', '今天來聊聊', { color: '#ffffff', fontSize: 80, fontWeight: '700', backgroundBox: labelBox('#000000', 0.6, 12, 32, 12) }],
];

const POP_BASE = {
  fontFamily: SANS,
  fontSize: 112,
  fontWeight: '900',
  backgroundColor: 'rgba(0, 0, 0, 0)',
  strokes: [],
  glow: { enabled: false, color: '#ffffff', blur: 0, opacity: 0, intensity: 1 },
  shadow: shadowOf('#000000', 0, 0, 0, 0, false),
  backgroundBox: box('#000000'),
};

/** The POP table: the twelve scene looks, then the twenty variety, neon, label and subtitle looks. */
export function popStyles(): PopStyle[] {
  const pops = POPS.map(([suffix, label, sampleText, overrides]) => ({
    id: `korvel4k_pop_${suffix}`,
    name: `POP·${label}`,
    sampleText,
    style: { ...POP_BASE, ...overrides },
  }));
  return structuredClone([...SCENES.map(sceneEntry), ...pops]);
}

/** One POP entry by id. */
export function popStyleById(id: string): PopStyle | undefined {
  return popStyles().find((entry) => entry.id === id);
}

type EarlierRow = readonly [
  string,
  string,
  string,
  string,
  number,
  string,
  'normal' | 'italic',
  string,
  number,
  readonly (readonly [string, number])[],
  readonly [string, number, number, number, number],
];

// The scene presets as they first shipped: id suffix, name, sample, font, size, weight, style, colour, spacing, strokes, shadow (colour, blur, opacity, x, y).
const EARLIER_SCENES: readonly EarlierRow[] = [
  [
    'impact_comic',
    '驚訝・漫畫重擊',
    '竟然是你！',
    'Noto Sans CJK TC',
    136,
    '900',
    'normal',
    '#fff0a8',
    0,
    [
      ['#282239', 10],
      ['#fff9eb', 18],
    ],
    ['#ef7957', 0, 1, 9, 12],
  ],
  ['impact_slash', '驚訝・俐落斜體', '真的假的', 'Taipei Sans TC Beta', 132, '900', 'italic', '#ffffff', 3, [['#273447', 8]], ['#36bfb4', 0, 1, 12, 8]],
  ['aside_dry', '吐槽・冷淡留白', '現在是怎樣…', SANS, 100, '400', 'normal', '#e2e9f2', 10, [['#242c3a', 2]], ['#111824', 8, 0.65, 0, 3]],
  ['aside_hand', 'OS・手寫碎念', '我先不說話', 'Iansui', 122, '400', 'normal', '#fff0ce', 2, [['#3e3546', 3]], ['#292435', 6, 0.65, 0, 3]],
  [
    'soft_cream',
    '療癒・奶油圓字',
    '今天也辛苦了',
    HUNINN,
    118,
    '400',
    'normal',
    '#fff0be',
    0,
    [
      ['#876755', 3],
      ['#fffaf0', 9],
    ],
    ['#b98168', 0, 0.8, 2, 5],
  ],
  ['soft_pastel', '可愛・粉彩輕語', '小小幸福', HUNINN, 106, '400', 'normal', '#f7bfce', 8, [['#fffaf4', 6]], ['#4b5265', 8, 0.8, 0, 4]],
  ['suspense_quiet', '懸疑・冷冽明體', '事情不太對勁', 'Songti TC', 116, '700', 'normal', '#dce6ec', 9, [['#202b36', 2]], ['#132b40', 10, 0.9, 0, 5]],
  ['suspense_brush', '緊張・筆鋒警示', '先別回頭', 'BiauKaiTC', 140, '400', 'normal', '#ffb58d', -2, [['#4a252b', 5]], ['#201b27', 0, 0.95, 5, 7]],
  ['vlog_diary', '日記・清爽字句', '今天走慢一點', 'Taipei Sans TC Beta', 100, '400', 'normal', '#fffaf0', 5, [['#344438', 2]], ['#1c2924', 9, 0.65, 0, 3]],
  ['vlog_travel', '旅行・復古書頁', '山海之間', 'Songti TC', 126, '900', 'normal', '#f3d49f', 8, [['#504338', 2]], ['#302d2b', 0, 0.85, 3, 4]],
  ['caption_clear', '字幕・清晰白字', '等一下去哪裡？', SANS, 84, '600', 'normal', '#ffffff', 1, [['#18212b', 3]], ['#10151e', 8, 0.75, 0, 3]],
  ['caption_warm', '字幕・柔和暖白', '慢慢說就好', 'Taipei Sans TC Beta', 88, '400', 'normal', '#fff0d8', 3, [['#393531', 2]], ['#242521', 9, 0.8, 0, 3]],
];

function earlierStyle([, , , fontFamily, fontSize, fontWeight, fontStyle, color, letterSpacing, strokes, shadow]: EarlierRow): Record<string, unknown> {
  return {
    fontFamily,
    fontSize,
    fontWeight,
    fontStyle,
    color,
    letterSpacing,
    backgroundColor: 'rgba(0, 0, 0, 0)',
    align: 'center',
    lineHeight: 1.2,
    opacity: 1,
    glow: { enabled: false, color: '#ffffff', blur: 0, opacity: 0, intensity: 1 },
    backgroundBox: { ...box('#ffffff'), borderColor: '#000000', borderWidth: 0 },
    callout: { enabled: false, shape: 'speech', direction: 'bottom', position: 28, width: 34, height: 24 },
    captionLayout: { enabled: false, wrapMode: 'auto', maxLines: 2, preferredCharactersPerLine: 36, safeAreaMode: 'auto' },
    xPercent: 50,
    yPercent: 82,
    widthPercent: 82,
    strokes: strokes.map(([strokeColor, width], index) => ({
      id: `scene-edge-${index}`,
      enabled: true,
      color: strokeColor,
      width,
      opacity: 1,
      order: index,
      position: 'outside',
    })),
    shadow: shadowOf(shadow[0], shadow[1], shadow[2], shadow[3], shadow[4]),
  };
}

export interface SavedPreset {
  readonly id: string;
  readonly presetName?: string;
  readonly style?: unknown;
  readonly advancedText?: unknown;
  readonly designCanvas?: unknown;
  readonly createdAt?: string;
  readonly preview?: { readonly sampleText?: string };
}

/**
 * Saved copies of earlier scene presets the user never changed (same name, sample text and style)
 * become the current built-in look, keeping when they were first saved; every other preset stays.
 */
export function refreshSceneCopies<T extends SavedPreset>(saved: readonly T[], builtIns: readonly T[], normalizeStyle: (style: unknown) => unknown): T[] {
  return saved.map((preset) => {
    const row = EARLIER_SCENES.find(([suffix]) => `korvel4k_pop_scene_${suffix}` === preset.id);
    const current = builtIns.find((builtIn) => builtIn.id === preset.id);
    if (!row || !current || preset.advancedText !== undefined || preset.designCanvas !== undefined) return preset;
    if (preset.presetName !== row[1] || preset.preview?.sampleText !== row[2]) return preset;
    if (stableJson(normalizeStyle(preset.style)) !== stableJson(normalizeStyle(earlierStyle(row)))) return preset;
    return { ...structuredClone(current), createdAt: preset.createdAt ?? current.createdAt };
  });
}
