// The pattern rasteriser's input: the stored pattern parameters (lengths in percent of the font
// size) turned into layer pixels and fractions.
import { PATTERN_KINDS, type PatternKind, type TexturePattern } from '../../../project/ui/model/text/paintLayers.ts';

export const PATTERN_CODES: Readonly<Record<PatternKind, number>> = Object.fromEntries(PATTERN_KINDS.map(([kind], code) => [kind, code])) as Record<PatternKind, number>;

/** Kinds whose coverage cannot follow an amount map (the map then works as an opacity mask). */
const NO_SIZE_KINDS: ReadonlySet<string> = new Set(['checker', 'houndstooth']);
/** Kinds whose cells can be divided unevenly. */
const DIVIDED_KINDS: ReadonlySet<string> = new Set([
  'checker',
  'stripeLines',
  'sunburst',
  'crosshatch',
  'waves',
  'zigzag',
  'truchet',
  'concentric',
  'houndstooth',
  'gingham',
  'zebra',
]);

export function patternTakesSize(kind: string): boolean {
  return !NO_SIZE_KINDS.has(kind);
}

export function patternUsesDivision(kind: string): boolean {
  return DIVIDED_KINDS.has(kind);
}

export interface PatternState {
  readonly pattern: number;
  readonly dotShape: number;
  readonly dotSpacing: number;
  readonly density: number;
  readonly cellSize: number;
  readonly stripeWidth: number;
  readonly stripeRatio: number;
  readonly rays: number;
  readonly rayRatio: number;
  readonly polkaSpacing: number;
  readonly polkaSize: number;
  readonly angleDeg: number;
  readonly warp: number;
  readonly centerX: number;
  readonly centerY: number;
  readonly gradAngleDeg: number;
  readonly gradStart: number;
  readonly gradEnd: number;
  readonly gradLength: number;
  readonly gradOffset: number;
  readonly gradReverse: boolean;
  readonly layerW: number;
  readonly layerH: number;
  readonly aspect: number;
  readonly offsetX: number;
  readonly offsetY: number;
  readonly division: number;
  readonly uneven: number;
  readonly sizeVar: number;
  readonly positionVar: number;
  readonly seed: number;
  readonly ringHole: number;
  readonly waveAmplitude: number;
  readonly waveLength: number;
  readonly lineWidth: number;
  readonly turnRatio: number;
  readonly phase: number;
  readonly spiralDirection: number;
  readonly tileSize: number;
  readonly tileMorph: number;
  readonly tileGradient: number;
  readonly tileGradAngle: number;
  readonly tileMode: number;
  readonly triangleLayout: number;
  readonly triangleHeight: number;
  readonly tooth: number;
  readonly weftRatio: number;
  readonly overlap: number;
  readonly zebraIrregular: number;
  readonly zebraBranch: number;
  readonly elementSet: number;
  readonly elementWeights: readonly [number, number, number, number];
  readonly pulse?: (x: number, y: number) => number;
  readonly gradient?: (x: number, y: number) => number;
}

/** The rasteriser's state of a stored pattern on a layer of the given size and font size. */
export function patternState(kind: PatternKind, p: TexturePattern, layer: { width: number; height: number }, fontPx: number): PatternState {
  const F = (percent: number) => (percent / 100) * fontPx;
  const layerW = Math.max(1, layer.width);
  const layerH = Math.max(1, layer.height);
  return {
    pattern: PATTERN_CODES[kind],
    dotShape: p.dotShape,
    dotSpacing: Math.max(2, F(p.dotSpacing)),
    density: p.coverage / 100,
    cellSize: Math.max(2, F(p.cellSize)),
    stripeWidth: Math.max(2, F(p.stripeWidth)),
    stripeRatio: p.stripeRatio / 100,
    rays: p.rays,
    rayRatio: p.rayRatio / 100,
    polkaSpacing: Math.max(4, F(p.spacing)),
    polkaSize: p.size / 100,
    angleDeg: p.angle,
    warp: p.warp / 100,
    centerX: (p.centerX / 100) * layerW,
    centerY: (p.centerY / 100) * layerH,
    gradAngleDeg: 90,
    gradStart: 0,
    gradEnd: 0.7,
    gradLength: 1,
    gradOffset: 0,
    gradReverse: false,
    layerW,
    layerH,
    aspect: p.aspect / 100,
    offsetX: F(p.offsetX),
    offsetY: F(p.offsetY),
    division: p.division,
    uneven: p.uneven / 100,
    sizeVar: p.sizeVar / 100,
    positionVar: p.jitter / 100,
    seed: p.seed,
    ringHole: p.hole / 100,
    waveAmplitude: p.amplitude / 100,
    waveLength: Math.max(4, F(p.wavelength)),
    lineWidth: p.lineWidth / 100,
    turnRatio: p.turn / 100,
    phase: p.phase / 100,
    spiralDirection: p.spiralDirection < 0 ? -1 : 1,
    tileSize: p.tileFill / 100,
    tileMorph: p.morph / 100,
    tileGradient: p.tileGradient / 100,
    tileGradAngle: p.tileGradientAngle,
    tileMode: p.tileMode,
    triangleLayout: p.triangleLayout,
    triangleHeight: p.triangleHeight / 100,
    tooth: p.tooth / 100,
    weftRatio: p.weft / 100,
    overlap: p.overlap / 100,
    zebraIrregular: p.irregular / 100,
    zebraBranch: p.branch / 100,
    elementSet: p.elementSet,
    elementWeights: [p.weightClassic, p.weightStars, p.weightHearts, p.weightMarks],
  };
}
