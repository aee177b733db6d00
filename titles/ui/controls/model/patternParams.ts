// What the pattern parameter editor offers: each kind's parameters, their labels, editor ranges and
// options, and which of them apply to the pattern as it is set.
import type { PatternKind, PatternParameter, TexturePattern } from '../../../../project/ui/model/text/paintLayers.ts';
import { defaultTexturePattern } from '../../../../project/ui/model/text/paintLayers.ts';

export interface PatternParameterEditor {
  readonly key: PatternParameter;
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  /** Choices in place of a number control, as value and label. */
  readonly options?: readonly (readonly [number, string])[];
}

type EditorEntry = readonly [label: string, min: number, max: number, step: number, options?: readonly string[]];

const EDITORS: { readonly [K in PatternParameter]: EditorEntry } = {
  dotSpacing: ['網點間距（字級 %）', 2, 100, 0.5],
  dotShape: ['網點形狀', 0, 2, 1, ['圓', '方', '菱']],
  coverage: ['覆蓋率 %', 0, 100, 1],
  cellSize: ['格子大小（字級 %）', 4, 300, 1],
  stripeWidth: ['條紋寬度（字級 %）', 2, 300, 0.5],
  stripeRatio: ['條紋比例 %', 0, 100, 1],
  rays: ['光芒數', 2, 48, 1],
  rayRatio: ['光芒比例 %', 0, 100, 1],
  spacing: ['元素間距（字級 %）', 4, 300, 1],
  size: ['元素大小 %', 0, 100, 1],
  angle: ['圖樣角度', -180, 180, 1],
  warp: ['彎曲 %', 0, 100, 1],
  aspect: ['寬高比 %', 25, 400, 1],
  offsetX: ['位移 X（字級 %）', -200, 200, 1],
  offsetY: ['位移 Y（字級 %）', -200, 200, 1],
  centerX: ['中心 X %', 0, 100, 1],
  centerY: ['中心 Y %', 0, 100, 1],
  division: ['分配', 0, 2, 1, ['均分', '長短交替', '隨機分配']],
  uneven: ['不等分 %', 0, 100, 1],
  seed: ['種子', 0, 1000, 1],
  sizeVar: ['大小起伏 %', 0, 100, 1],
  jitter: ['位置起伏 %', 0, 100, 1],
  hole: ['內孔大小 %', 0, 100, 1],
  amplitude: ['波幅 %', 0, 200, 1],
  wavelength: ['波長（字級 %）', 4, 500, 1],
  lineWidth: ['線粗 %', 0, 60, 0.5],
  turn: ['轉向比例 %', 0, 100, 1],
  phase: ['相位 %', 0, 100, 1],
  spiralDirection: ['旋向', -1, 1, 2],
  tileFill: ['填滿比例 %', 0, 100, 1],
  tileMode: ['拼貼外觀', 0, 1, 1, ['實心', '邊線']],
  morph: ['形狀變形 %', 0, 100, 1],
  tileGradient: ['大小漸變 %', -100, 100, 1],
  tileGradientAngle: ['漸變方向', -180, 180, 1],
  triangleHeight: ['三角高度 %', 25, 200, 1],
  triangleLayout: ['三角排列', 0, 2, 1, ['交錯', '正向', '反向']],
  tooth: ['齒長 %', 0, 100, 1],
  weft: ['緯線比例 %', 0, 100, 1],
  overlap: ['交疊濃度 %', 0, 100, 1],
  irregular: ['不規則度 %', 0, 100, 1],
  branch: ['分岔 %', 0, 100, 1],
  elementSet: ['元素組合', 0, 5, 1, ['經典幾何', '星與閃光', '愛心', '箭頭短線', '全部混合', '自訂比例']],
  weightClassic: ['幾何比例 %', 0, 100, 1],
  weightStars: ['星芒比例 %', 0, 100, 1],
  weightHearts: ['愛心比例 %', 0, 100, 1],
  weightMarks: ['符號比例 %', 0, 100, 1],
};

/** The spiral turns one way or the other: only its two values are offered. */
const SPIRAL_OPTIONS: readonly (readonly [number, string])[] = [
  [-1, '逆時針'],
  [1, '順時針'],
];

const COMMON: readonly PatternParameter[] = ['angle', 'aspect', 'warp', 'offsetX', 'offsetY'];

const KIND_PARAMETERS: { readonly [K in PatternKind]: readonly PatternParameter[] } = {
  halftone: ['dotSpacing', 'dotShape', 'coverage', 'sizeVar', 'jitter', 'seed'],
  halftoneGradient: ['dotSpacing', 'dotShape', 'sizeVar', 'jitter', 'seed'],
  halftoneRadial: ['dotSpacing', 'dotShape', 'centerX', 'centerY', 'sizeVar', 'jitter', 'seed'],
  checker: ['cellSize', 'division', 'uneven', 'seed'],
  stripeLines: ['stripeWidth', 'stripeRatio', 'division', 'uneven', 'seed'],
  sunburst: ['rays', 'rayRatio', 'centerX', 'centerY', 'division', 'uneven', 'seed'],
  polka: ['spacing', 'size', 'sizeVar', 'jitter', 'seed'],
  rings: ['spacing', 'size', 'hole', 'sizeVar', 'jitter', 'seed'],
  crosshatch: ['stripeWidth', 'coverage', 'division', 'uneven', 'seed'],
  waves: ['stripeWidth', 'stripeRatio', 'amplitude', 'wavelength', 'division', 'uneven', 'seed'],
  zigzag: ['stripeWidth', 'stripeRatio', 'amplitude', 'wavelength', 'division', 'uneven', 'seed'],
  memphis: ['spacing', 'size', 'coverage', 'elementSet', 'weightClassic', 'weightStars', 'weightHearts', 'weightMarks', 'sizeVar', 'jitter', 'seed'],
  truchet: ['cellSize', 'lineWidth', 'turn', 'division', 'uneven', 'seed'],
  concentric: ['stripeWidth', 'lineWidth', 'centerX', 'centerY', 'phase', 'division', 'uneven', 'seed'],
  spiral: ['stripeWidth', 'lineWidth', 'centerX', 'centerY', 'spiralDirection', 'phase'],
  hexagon: ['cellSize', 'tileFill', 'tileMode', 'lineWidth', 'morph', 'tileGradient', 'tileGradientAngle', 'sizeVar', 'jitter', 'seed'],
  triangles: ['cellSize', 'tileFill', 'tileMode', 'lineWidth', 'triangleHeight', 'triangleLayout', 'tileGradient', 'tileGradientAngle', 'sizeVar', 'jitter', 'seed'],
  houndstooth: ['cellSize', 'tooth', 'division', 'uneven', 'seed'],
  gingham: ['cellSize', 'stripeRatio', 'weft', 'overlap', 'division', 'uneven', 'seed'],
  zebra: ['stripeWidth', 'stripeRatio', 'amplitude', 'irregular', 'branch', 'division', 'uneven', 'seed'],
};

const WEIGHTS: ReadonlySet<PatternParameter> = new Set(['weightClassic', 'weightStars', 'weightHearts', 'weightMarks']);

function applies(kind: PatternKind, key: PatternParameter, pattern: TexturePattern): boolean {
  if (WEIGHTS.has(key)) return pattern.elementSet === 5;
  if (key === 'lineWidth' && (kind === 'hexagon' || kind === 'triangles')) return pattern.tileMode === 1;
  if (key === 'uneven') return pattern.division !== 0;
  return true;
}

export function patternParameterEditor(key: PatternParameter): PatternParameterEditor {
  const [label, min, max, step, labels] = EDITORS[key];
  if (key === 'spiralDirection') return { key, label, min, max, step, options: SPIRAL_OPTIONS };
  return { key, label, min, max, step, ...(labels ? { options: labels.map((text, index) => [min + index, text] as const) } : {}) };
}

/** The editors of a kind's parameters that apply to the pattern: its own, then the common ones. */
export function visiblePatternParameters(kind: PatternKind, pattern: TexturePattern): PatternParameterEditor[] {
  return [...KIND_PARAMETERS[kind], ...COMMON].filter((key) => applies(kind, key, pattern)).map(patternParameterEditor);
}

const DEFAULTS = defaultTexturePattern();

/** The value a parameter's number control resets to. */
export function patternParameterDefault(key: PatternParameter): number {
  return DEFAULTS[key];
}
