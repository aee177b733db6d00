// Film grain on text: dark and light specks from layered value noise measured in units of the font
// size, and an SVG displacement filter that roughens the glyph edges.
import type { TextureGrain } from '../../../project/ui/model/text/paintLayers.ts';
import { textureColorChannels } from './amount.ts';
import { fixed } from './hash.ts';
import { el, type PaintElement } from './markup.ts';
import { textureImageSize, type RasterImage } from './patterns.ts';

export interface GrainInput {
  readonly grain: TextureGrain;
  readonly color: string;
  readonly opacity: number;
  readonly width: number;
  readonly height: number;
  readonly fontPx: number;
  readonly pixelRatio: number;
}

function lattice(x: number, y: number, seed: number): number {
  let h = Math.imul(x, 374761393) ^ Math.imul(y, 668265263) ^ Math.imul(seed, 1442695041);
  h = Math.imul(h ^ (h >>> 13), 1274126177);
  return ((h ^ (h >>> 16)) >>> 0) / 4294967295;
}

const smooth = (t: number) => t * t * (3 - 2 * t);

function valueNoise(x: number, y: number, seed: number): number {
  const x0 = Math.floor(x);
  const y0 = Math.floor(y);
  const tx = smooth(x - x0);
  const ty = smooth(y - y0);
  const top = lattice(x0, y0, seed) + (lattice(x0 + 1, y0, seed) - lattice(x0, y0, seed)) * tx;
  const bottom = lattice(x0, y0 + 1, seed) + (lattice(x0 + 1, y0 + 1, seed) - lattice(x0, y0 + 1, seed)) * tx;
  return top + (bottom - top) * ty;
}

/** Grain noise at a point in font-size units, 0..1. */
export function grainNoise(grain: TextureGrain, x: number, y: number): number {
  const a = (x * 100) / grain.size;
  const b = (y * 100) / grain.size;
  return 0.64 * valueNoise(a, b, grain.seed) + 0.24 * valueNoise(3.1 * a, 3.1 * b, grain.seed + 17) + 0.12 * valueNoise(0.23 * a, 0.23 * b, grain.seed + 59);
}

const GRAIN_SAMPLES = [0.25, 0.75] as const;

export function rasterizeGrain(input: GrainInput): RasterImage {
  const size = textureImageSize(input.width, input.height, input.pixelRatio);
  const font = input.fontPx > 0 ? input.fontPx : 1;
  const [r, g, b] = textureColorChannels(input.color);
  const alphaScale = (input.grain.contrast / 100) * Math.min(1, Math.max(0, input.opacity)) * 255;
  const pixels = new Uint8ClampedArray(size.width * size.height * 4);
  for (let py = 0; py < size.height; py += 1) {
    for (let px = 0; px < size.width; px += 1) {
      let sum = 0;
      for (const sy of GRAIN_SAMPLES) for (const sx of GRAIN_SAMPLES) sum += grainNoise(input.grain, (px + sx) / size.ratio / font, (py + sy) / size.ratio / font);
      const m = Math.min(1, Math.max(-1, (sum / 4 - 0.5) * 3.6));
      const at = (py * size.width + px) * 4;
      const shade = (channel: number) => (m < 0 ? channel * 0.17 : channel * 0.35 + 255 * 0.65);
      pixels[at] = shade(r);
      pixels[at + 1] = shade(g);
      pixels[at + 2] = shade(b);
      pixels[at + 3] = Math.round(Math.abs(m) * alphaScale);
    }
  }
  return { pixels, width: size.width, height: size.height };
}

/** The filter that roughens glyph edges by displacing them along fractal noise. */
export function GrainDisplacementFilter({ id, grain, fontPx }: { id: string; grain: TextureGrain; fontPx: number }): PaintElement {
  return el('filter', { id, x: '-25%', y: '-50%', width: '150%', height: '200%', 'color-interpolation-filters': 'sRGB' }, [
    el('feTurbulence', {
      type: 'fractalNoise',
      baseFrequency: fixed(1 / Math.max(0.1, (fontPx * grain.size) / 100), 5),
      numOctaves: 2,
      seed: grain.seed,
      result: 'noise',
    }),
    el('feDisplacementMap', { in: 'SourceGraphic', in2: 'noise', scale: fixed((fontPx * grain.roughness) / 100, 3), xChannelSelector: 'R', yChannelSelector: 'G' }),
  ]);
}
