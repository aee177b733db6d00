// Building blocks of the texture patterns: integer cell hashes, smooth value noise, uneven cell
// dividers and the round-dot coverage table. All are pure functions of their inputs, so a pattern
// rasterised twice gives the same pixels.

/** Hash of a cell (i, j) under a seed, 0..1. */
export function cellHash(i: number, j: number, seed: number): number {
  let a = Math.imul(i | 0, 2376512323 | 0) ^ Math.imul(j | 0, 3625334849 | 0) ^ Math.imul(seed | 0, 3407524639 | 0);
  a ^= a >>> 13;
  a = Math.imul(a, 1540483477);
  a ^= a >>> 15;
  return (a & 0xffffff) / 16777216;
}

function latticeValue(x: number, y: number, z: number, seed: number): number {
  let a = Math.imul(x, 2654435769 | 0) ^ Math.imul(y, 2246822507 | 0) ^ Math.imul(z, 3266489909 | 0) ^ (seed | 0);
  a ^= a >>> 16;
  a = Math.imul(a, 2146121005);
  a ^= a >>> 15;
  a = Math.imul(a, 2221713035 | 0);
  a ^= a >>> 16;
  return (a & 0xffffff) / 16777215;
}

const fade = (t: number) => t * t * t * (t * (t * 6 - 15) + 10);
const mix = (a: number, b: number, t: number) => a + (b - a) * t;

/** Smooth value noise in three dimensions, 0..1. */
export function smoothNoise(x: number, y: number, z: number, seed: number): number {
  const x0 = Math.floor(x);
  const y0 = Math.floor(y);
  const z0 = Math.floor(z);
  const tx = fade(x - x0);
  const ty = fade(y - y0);
  const tz = fade(z - z0);
  const layer = (zi: number) =>
    mix(
      mix(latticeValue(x0, y0, zi, seed), latticeValue(x0 + 1, y0, zi, seed), tx),
      mix(latticeValue(x0, y0 + 1, zi, seed), latticeValue(x0 + 1, y0 + 1, zi, seed), tx),
      ty,
    );
  return mix(layer(z0), layer(z0 + 1), tz);
}

export interface DividerCell {
  readonly index: number;
  readonly centre: number;
  readonly width: number;
}

export interface Divider {
  locate(t: number): DividerCell;
  readonly uniform: boolean;
}

const UNIFORM: Divider = {
  uniform: true,
  locate(t) {
    const index = Math.floor(t);
    return { index, centre: index + 0.5, width: 1 };
  },
};

/**
 * Cells along one axis: uniform, or of alternating (division 1) or hashed (division 2) widths that
 * repeat every `count` cells.
 */
export function makeDivider(count: number, seed: number, division: number, uneven: number): Divider {
  if (division === 0 || uneven <= 0) return UNIFORM;
  const n = Math.min(120, Math.max(2, Math.round(count)));
  const weights = Array.from({ length: n }, (_, i) => {
    const w = division === 1 ? (i % 2 === 1 ? 1 : -1) : cellHash(i, 0, seed) * 2 - 1;
    return Math.max(0.1, 1 + 0.85 * Math.min(1, uneven) * w);
  });
  const total = weights.reduce((sum, w) => sum + w, 0);
  const edges = [0];
  for (const w of weights) edges.push(edges[edges.length - 1] + (w / total) * n);
  edges[n] = n;
  return {
    uniform: false,
    locate(t) {
      const period = Math.floor(t / n);
      const r = t - period * n;
      let low = 0;
      let high = n - 1;
      while (low < high) {
        const middle = (low + high + 1) >> 1;
        if (edges[middle] <= r) low = middle;
        else high = middle - 1;
      }
      return { index: period * n + low, centre: period * n + (edges[low] + edges[low + 1]) / 2, width: edges[low + 1] - edges[low] };
    },
  };
}

/** Spot function of the round dot: round dots that grow and merge into a checker. */
function spot(x: number, y: number): number {
  const ax = Math.abs(x);
  const ay = Math.abs(y);
  return ax + ay <= 1 ? 1 - (x * x + y * y) : (ax - 1) ** 2 + (ay - 1) ** 2 - 1;
}

let roundDotTable: Float64Array | undefined;

/** Threshold table of the round dot (built once), so that a dot's area equals its coverage. */
function roundTable(): Float64Array {
  if (roundDotTable) return roundDotTable;
  const side = 160;
  const values: number[] = [];
  for (let j = 0; j < side; j += 1) {
    for (let i = 0; i < side; i += 1) values.push(spot(-1 + ((i + 0.5) * 2) / side, -1 + ((j + 0.5) * 2) / side));
  }
  values.sort((a, b) => a - b);
  const table = new Float64Array(257);
  for (let i = 0; i <= 256; i += 1) {
    const p = (1 - i / 256) * (values.length - 1);
    const low = Math.floor(p);
    const high = Math.min(values.length - 1, low + 1);
    const value = values[low] + (values[high] - values[low]) * (p - low);
    table[i] = Math.min(1, Math.max(0, (1 - value) * 0.5));
  }
  table[0] = 0;
  table[256] = 1;
  roundDotTable = table;
  return table;
}

/** Whether a dot of the shape at coverage s covers the point (x, y) of its cell (−1..1). */
export function dotCovers(shape: number, x: number, y: number, s: number): boolean {
  if (s <= 0) return false;
  if (s >= 1) return true;
  if (shape === 1) return Math.max(Math.abs(x), Math.abs(y)) < Math.sqrt(s);
  if (shape === 2) return Math.abs(x) + Math.abs(y) < (s <= 0.5 ? Math.sqrt(2 * s) : 2 - Math.sqrt(2 * (1 - s)));
  const table = roundTable();
  const at = s * 256;
  const low = Math.floor(at);
  const threshold = table[low] + (table[Math.min(256, low + 1)] - table[low]) * (at - low);
  return spot(x, y) > 1 - 2 * threshold;
}
