// Ink of the twenty texture patterns: for a point of the layer, how much of the pattern covers it
// (0..1). The layer point is moved into pattern space (warped, rotated about the origin, stretched
// by the aspect), where each kind lays out its cells in units of its own cell size.
import { cellHash, dotCovers, makeDivider, smoothNoise, type Divider } from './patternSpace.ts';
import type { PatternState } from './patternState.ts';
import { patternUsesDivision } from './patternState.ts';
import { PATTERN_KINDS } from '../../../project/ui/model/text/paintLayers.ts';

const TAU = Math.PI * 2;
const clamp01 = (value: number) => Math.min(1, Math.max(0, value));
const frac = (value: number) => value - Math.floor(value);
const jitter = (value: number) => value * 2 - 1;

interface Space {
  readonly s: PatternState;
  readonly U: number;
  readonly cos: number;
  readonly sin: number;
  readonly ox: number;
  readonly oy: number;
  readonly warpAmp: number;
  readonly k: number;
  readonly dx: Divider;
  readonly dy: Divider;
  readonly dr: Divider;
  /** Layer position of a pattern point. */
  toLayer(u: number, v: number): [number, number];
  pulse(x: number, y: number): number;
}

function unitOf(s: PatternState): { U: number; base: number } {
  switch (s.pattern) {
    case 0:
    case 1:
    case 2:
      return { U: Math.max(2, s.dotSpacing), base: 45 };
    case 3:
      return { U: Math.max(2, s.cellSize), base: 0 };
    case 12:
    case 15:
    case 16:
    case 17:
    case 18:
      return { U: Math.max(4, s.cellSize), base: 0 };
    case 4:
    case 8:
      return { U: Math.max(2, s.stripeWidth), base: 45 };
    case 6:
    case 7:
    case 11:
      return { U: Math.max(4, s.polkaSpacing), base: 0 };
    default:
      // waves, zigzag, concentric, spiral, zebra; the sunburst's unit only sizes its warp
      return { U: Math.max(2, s.stripeWidth), base: 0 };
  }
}

function makeSpace(s: PatternState): Space {
  const { U, base } = unitOf(s);
  const theta = ((base + s.angleDeg) * Math.PI) / 180;
  const cos = Math.cos(theta);
  const sin = Math.sin(theta);
  const centred = s.pattern === 5 || s.pattern === 13 || s.pattern === 14;
  const ox = (centred ? s.centerX : s.layerW / 2) + s.offsetX;
  const oy = (centred ? s.centerY : s.layerH / 2) + s.offsetY;
  const k = Math.max(0.1, s.aspect);
  const divided = patternUsesDivision(PATTERN_KINDS[s.pattern][0]);
  const divider = (count: number, seed: number) => (divided ? makeDivider(count, seed, s.division, s.uneven) : makeDivider(count, seed, 0, 0));
  return {
    s,
    U,
    cos,
    sin,
    ox,
    oy,
    warpAmp: s.warp * U,
    k,
    dx: divider(8, s.seed + 101),
    dy: divider(8, s.seed + 211),
    dr: divider(Math.round(s.rays), s.seed + 307),
    toLayer(u, v) {
      const uu = u * k;
      return [ox + uu * cos - v * sin, oy + uu * sin + v * cos];
    },
    pulse(x, y) {
      return s.pulse ? clamp01(s.pulse(x, y)) : 1;
    },
  };
}

/** Position of t in a located cell, 0..1 across it. */
function across(divider: Divider, t: number): { index: number; at: number; centre: number; width: number } {
  const cell = divider.locate(t);
  return { index: cell.index, at: (t - cell.centre) / cell.width + 0.5, centre: cell.centre, width: cell.width };
}

function builtInGradient(s: PatternState, x: number, y: number): number {
  const W = s.layerW;
  const H = s.layerH;
  let t: number;
  if (s.pattern === 2) {
    t = Math.hypot(x - s.centerX, y - s.centerY) / Math.max(1, 0.5 * Math.sqrt(W * W + H * H) * s.gradLength) - s.gradOffset;
  } else {
    const a = (s.gradAngleDeg * Math.PI) / 180;
    const sa = Math.sin(a);
    const ca = Math.cos(a);
    t = 0.5 + ((x - W / 2) * sa - (y - H / 2) * ca) / Math.max(1, 2 * 0.5 * (Math.abs(sa) * W + Math.abs(ca) * H) * s.gradLength) - s.gradOffset;
  }
  t = clamp01(t);
  if (s.gradReverse) t = 1 - t;
  return s.gradStart + (s.gradEnd - s.gradStart) * t;
}

function halftoneInk(sp: Space, u: number, v: number): number {
  const { s, U } = sp;
  const f = u / U;
  const g = v / U;
  const m = Math.floor(f + 0.5);
  const n = Math.floor(g + 0.5);
  const [cx, cy] = sp.toLayer(m * U, n * U);
  let coverage = s.pattern === 0 ? s.density : s.gradient ? s.gradient(cx, cy) : builtInGradient(s, cx, cy);
  coverage = clamp01(coverage * sp.pulse(cx, cy));
  if (s.sizeVar > 0) coverage = clamp01(coverage * (1 + s.sizeVar * jitter(cellHash(m, n, s.seed + 19)) * 0.9));
  const shift = Math.min(0.25, Math.max(0, 0.5 - Math.sqrt(coverage) * 0.7072)) * s.positionVar;
  const a = f - m - shift * jitter(cellHash(m, n, s.seed + 31));
  const b = g - n - shift * jitter(cellHash(m, n, s.seed + 43));
  return dotCovers(s.dotShape, 2 * a, 2 * b, coverage) ? 1 : 0;
}

function starInside(I: number, P: number, points: number, inner: number): boolean {
  let r = Math.atan2(P, I) + Math.PI / 2;
  r = ((r % TAU) + TAU) % TAU;
  const sector = Math.PI / points;
  const l = Math.floor(r / sector);
  const w = r - l * sector;
  const f1 = l % 2 === 1 ? inner : 0.95;
  const f2 = l % 2 === 1 ? 0.95 : inner;
  const e = (f1 * f2 * Math.sin(sector)) / Math.max(1e-6, f2 * Math.sin(sector) * Math.cos(w) - (f2 * Math.cos(sector) - f1) * Math.sin(w));
  return I * I + P * P < e * e;
}

function memphisElement(s: PatternState, ci: number, cj: number): number | undefined {
  const a = cellHash(ci, cj, s.seed + 71);
  const fromSet = (set: number): number => {
    if (set === 0) return Math.min(4, Math.floor(a * 5));
    if (set === 1) return a < 0.5 ? 5 : 6;
    if (set === 2) return 7;
    return a < 0.5 ? 8 : 9;
  };
  if (s.elementSet <= 3) return fromSet(Math.max(0, s.elementSet));
  const weights = s.elementSet === 4 ? [1, 1, 1, 1] : s.elementWeights.map((w) => Math.max(0, w));
  const total = weights.reduce((sum, w) => sum + w, 0);
  if (total <= 0) return undefined;
  let pick = cellHash(ci, cj, s.seed + 127) * total;
  for (let set = 0; set < 4; set += 1) {
    if (pick < weights[set]) return fromSet(set);
    pick -= weights[set];
  }
  return fromSet(3);
}

function memphisShape(element: number, I: number, P: number, k: number): boolean {
  switch (element) {
    case 0:
      return k < 1;
    case 1:
      return P >= -0.65 && P <= 0.8 && Math.abs(I) < (0.8 - P) * 0.55;
    case 2:
      return (Math.abs(I) < 0.22 && Math.abs(P) < 0.85) || (Math.abs(P) < 0.22 && Math.abs(I) < 0.85);
    case 3:
      return k > 0.45 && k < 1 && I > -0.4;
    case 4:
      return Math.abs(I) < 0.85 && Math.abs(P - 0.35 * Math.sin(5 * I)) < 0.15;
    case 5:
      return starInside(I, P, 5, 0.43);
    case 6:
      return starInside(I, P, 4, 0.2);
    case 7: {
      const n = I / 0.72;
      const m = -P / 0.68;
      return (n * n + m * m - 1) ** 3 - n * n * m ** 3 <= 0;
    }
    case 8:
      return Math.abs(I) < 0.85 && Math.abs(P) < 0.16;
    default:
      return (I > -0.85 && I < 0.25 && Math.abs(P) < 0.16) || (I >= -0.05 && I < 0.85 && Math.abs(P) < 0.85 - I);
  }
}

function dotsInk(sp: Space, u: number, v: number): number {
  const { s, U } = sp;
  const f = u / U;
  const g = v / U;
  const row = Math.floor(g);
  const odd = Math.abs(row % 2) === 1;
  const h = f + (odd ? 0.5 : 0);
  const col = Math.floor(h);
  const [cx, cy] = sp.toLayer((col + 0.5 - (odd ? 0.5 : 0)) * U, (row + 0.5) * U);
  let size = clamp01(s.polkaSize * sp.pulse(cx, cy));
  if (s.sizeVar > 0) size = clamp01(size * (1 + s.sizeVar * jitter(cellHash(col, row, s.seed + 19)) * 0.9));
  const S = size / 2;
  const shift = Math.min(0.25, Math.max(0, 0.5 - S)) * s.positionVar;
  const a = frac(h) - 0.5 - shift * jitter(cellHash(col, row, s.seed + 31));
  const b = g - row - 0.5 - shift * jitter(cellHash(col, row, s.seed + 43));
  const k = a * a + b * b;
  if (s.pattern === 6) return k < S * S ? 1 : 0;
  if (s.pattern === 7) return k >= S * S * s.ringHole * s.ringHole && k < S * S ? 1 : 0;
  if (!(S > 0) || cellHash(col, row, s.seed + 59) >= clamp01(s.density)) return 0;
  const element = memphisElement(s, col, row);
  if (element === undefined) return 0;
  const turn = cellHash(col, row, s.seed + 83) * TAU;
  const I = (a * Math.cos(turn) + b * Math.sin(turn)) / S;
  const P = (-a * Math.sin(turn) + b * Math.cos(turn)) / S;
  return memphisShape(element, I, P, k / (S * S)) ? 1 : 0;
}

function tileScale(sp: Space, i: number, j: number, x: number, y: number): number {
  const { s } = sp;
  let scale = s.tileSize;
  if (s.tileGradient !== 0) {
    const g = (s.tileGradAngle * Math.PI) / 180;
    const W = s.layerW;
    const H = s.layerH;
    scale += (s.tileGradient * ((x - W / 2) * Math.sin(g) - (y - H / 2) * Math.cos(g))) / Math.max(1, Math.abs(Math.sin(g)) * W + Math.abs(Math.cos(g)) * H);
  }
  if (s.sizeVar > 0) scale *= 1 + s.sizeVar * jitter(cellHash(i, j, s.seed + 19)) * 0.9;
  return clamp01(scale * sp.pulse(x, y));
}

function polygonInk(sp: Space, distance: number): number {
  if (sp.s.tileMode === 1) return Math.abs(distance) < sp.U * clamp01(sp.s.lineWidth) * 0.5 ? 1 : 0;
  return distance <= 0 ? 1 : 0;
}

function hexagonInk(sp: Space, u: number, v: number): number {
  const { s, U } = sp;
  const R = U / 2;
  const q = ((u / R) * 2) / 3;
  const r = (-u / 3 + v * 0.57735026919) / R;
  const cube = [q, r, -q - r];
  const rounded = cube.map(Math.round);
  const errors = cube.map((value, index) => Math.abs(rounded[index] - value));
  if (errors[0] > errors[1] && errors[0] > errors[2]) rounded[0] = -rounded[1] - rounded[2];
  else if (errors[1] > errors[2]) rounded[1] = -rounded[0] - rounded[2];
  const [hq, hr] = rounded;
  const centreU = R * 1.5 * hq;
  const centreV = R * 1.73205080757 * (hr + hq / 2);
  const [cx, cy] = sp.toLayer(centreU, centreV);
  const D = tileScale(sp, hq, hr, cx, cy);
  if (D <= 0) return 0;
  const shift = (1 - D) * R * 0.35 * s.positionVar;
  const px = u - centreU - shift * jitter(cellHash(hq, hr, s.seed + 31));
  const py = v - centreV - shift * jitter(cellHash(hq, hr, s.seed + 43));
  const radius = (vertex: number) => (vertex % 2 === 1 ? R * (1 - s.tileMorph * 0.5) : R);
  let distance = Number.NEGATIVE_INFINITY;
  for (let vertex = 0; vertex < 6; vertex += 1) {
    const a0 = (vertex * Math.PI) / 3;
    const a1 = ((vertex + 1) * Math.PI) / 3;
    const x0 = radius(vertex) * Math.cos(a0);
    const y0 = radius(vertex) * Math.sin(a0);
    const x1 = radius(vertex + 1) * Math.cos(a1);
    const y1 = radius(vertex + 1) * Math.sin(a1);
    const length = Math.hypot(x1 - x0, y1 - y0);
    const nx = (y1 - y0) / length;
    const ny = -(x1 - x0) / length;
    distance = Math.max(distance, px * nx + py * ny - (x0 * nx + y0 * ny) * D);
  }
  return polygonInk(sp, distance);
}

function trianglesInk(sp: Space, u: number, v: number): number {
  const { s, U } = sp;
  const Hr = U * 0.86602540378 * Math.max(0.25, s.triangleHeight);
  const row = Math.floor(v / Hr);
  const m = frac(v / Hr);
  const t = u / U - row * 0.5;
  const y = Math.floor(t);
  const x = t - y;
  const upright = m * 0.5 <= x && x <= 1 - m * 0.5;
  if ((s.triangleLayout === 1 && !upright) || (s.triangleLayout === 2 && upright)) return 0;
  const col = upright ? y : x < m * 0.5 ? y - 1 : y;
  const centreU = (col + row * 0.5 + (upright ? 0.5 : 1)) * U;
  const centreV = (row + (upright ? 1 / 3 : 2 / 3)) * Hr;
  const i = 2 * col + (upright ? 0 : 1);
  const [cx, cy] = sp.toLayer(centreU, centreV);
  const I = tileScale(sp, i, row, cx, cy);
  if (I <= 0) return 0;
  const shift = (1 - I) * Math.min(U, Hr) * 0.15 * s.positionVar;
  const p = u - centreU - shift * jitter(cellHash(i, row, s.seed + 31));
  let d = v - centreV - shift * jitter(cellHash(i, row, s.seed + 43));
  if (!upright) d = -d;
  const e = U / (2 * Hr);
  const distance = Math.max(-d - (Hr * I) / 3, (Math.abs(p) + e * d - (U * I) / 3) / Math.sqrt(1 + e * e));
  return polygonInk(sp, distance);
}

function inkAt(sp: Space, u: number, v: number, x: number, y: number): number {
  const { s, U } = sp;
  const f = u / U;
  const g = v / U;
  switch (s.pattern) {
    case 0:
    case 1:
    case 2:
      return halftoneInk(sp, u, v);
    case 3: {
      const sum = sp.dx.locate(f).index + sp.dy.locate(g).index;
      return Math.abs(sum % 2) === 1 ? 1 : 0;
    }
    case 4: {
      const position = sp.dx.uniform ? frac(f) : across(sp.dx, f).at;
      return position < clamp01(s.stripeRatio * sp.pulse(x, y)) ? 1 : 0;
    }
    case 5: {
      const t = (Math.atan2(v, u) / TAU) * Math.max(1, Math.round(s.rays));
      const position = sp.dr.uniform ? frac(t) : across(sp.dr, t).at;
      return position < clamp01(s.rayRatio * sp.pulse(x, y)) ? 1 : 0;
    }
    case 6:
    case 7:
    case 11:
      return dotsInk(sp, u, v);
    case 8: {
      const m = 0.5 * (1 - Math.sqrt(1 - clamp01(s.density * sp.pulse(x, y))));
      return Math.abs(across(sp.dx, f).at - 0.5) < m || Math.abs(across(sp.dy, g).at - 0.5) < m ? 1 : 0;
    }
    case 9:
    case 10: {
      const t = u / Math.max(4, s.waveLength);
      const wave = s.pattern === 9 ? Math.sin(TAU * t) : 1 - 4 * Math.abs(frac(t) - 0.5);
      const m = g - wave * s.waveAmplitude * 0.5;
      return Math.abs(across(sp.dy, m).at - 0.5) < clamp01(s.stripeRatio * sp.pulse(x, y)) * 0.5 ? 1 : 0;
    }
    case 12: {
      const cx = across(sp.dx, f);
      const cy = across(sp.dy, g);
      const a = cx.at;
      const b = cellHash(cx.index, cy.index, s.seed + 401) < s.turnRatio ? cy.at : 1 - cy.at;
      const distance = Math.min(Math.abs(Math.hypot(2 * a, 2 * b) - 1), Math.abs(Math.hypot(2 * (1 - a), 2 * (1 - b)) - 1)) * Math.min(cx.width, cy.width) * 0.5;
      return distance < clamp01(s.lineWidth * sp.pulse(x, y)) * 0.5 ? 1 : 0;
    }
    case 13: {
      const t = Math.hypot(u, v) / U - s.phase;
      return Math.abs(across(sp.dx, t).at - 0.5) < clamp01(s.lineWidth * sp.pulse(x, y)) * 0.5 ? 1 : 0;
    }
    case 14: {
      let t = Math.hypot(u, v) / U - (s.spiralDirection * Math.atan2(v, u)) / TAU - s.phase;
      t -= Math.floor(t + 0.5);
      return Math.abs(t) < clamp01(s.lineWidth * sp.pulse(x, y)) * 0.5 ? 1 : 0;
    }
    case 15:
      return hexagonInk(sp, u, v);
    case 16:
      return trianglesInk(sp, u, v);
    case 17: {
      const sx = across(sp.dx, f * 8);
      const sy = sp.dy.locate(g * 8);
      const column = ((sx.index % 8) + 8) % 8 < 4;
      const row = ((sy.index % 8) + 8) % 8 < 4;
      const w = (((sx.index + sy.index + sx.at) % 4) + 4) % 4;
      return (w < 4 * s.tooth ? column : row) ? 1 : 0;
    }
    case 18: {
      const warpLine = Math.abs(across(sp.dx, f).at - 0.5) < clamp01(s.stripeRatio * sp.pulse(x, y)) * 0.5;
      const weftLine = Math.abs(across(sp.dy, g).at - 0.5) < clamp01(s.weftRatio * sp.pulse(x, y)) * 0.5;
      if (warpLine && weftLine) return 0.5 + 0.5 * s.overlap;
      return warpLine || weftLine ? 0.5 : 0;
    }
    default: {
      const seed = Math.round(s.seed);
      const m = smoothNoise(f * 0.45, g * 0.2, 0, seed + 919) - 0.5;
      const wave = s.waveAmplitude * (1.1 * Math.sin(g / 2.2) + 0.65 * Math.sin(g / 0.75 + 0.8));
      const cell = across(sp.dx, f + wave + s.zebraBranch * 5 * m);
      const variation = smoothNoise(cell.index * 0.37, g * 0.43, 0, seed + 941);
      const w = clamp01(s.stripeRatio * sp.pulse(x, y) * (1 + s.zebraIrregular * (2 * variation - 1) * 0.85));
      return Math.abs(cell.at - 0.5) < w / 2 ? 1 : 0;
    }
  }
}

/** The ink function of a pattern state: layer point (pixels) → coverage 0..1. */
export function patternInk(state: PatternState): (x: number, y: number) => number {
  const sp = makeSpace(state);
  const { cos, sin, ox, oy, warpAmp, k } = sp;
  return (x, y) => {
    let wx = x;
    let wy = y;
    if (warpAmp !== 0) {
      wx = x + 0.2 * warpAmp * Math.sin((y / state.layerH) * 3.1 + 0.6);
      wy = y + 0.12 * warpAmp * Math.sin((x / state.layerW) * 2.3);
    }
    const u = ((wx - ox) * cos + (wy - oy) * sin) / k;
    const v = -(wx - ox) * sin + (wy - oy) * cos;
    return inkAt(sp, u, v, x, y);
  };
}
