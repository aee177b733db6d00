// Rasterising a texture pattern into RGBA pixels of the layer's size: four samples per pixel, the
// texture colour with the averaged ink as alpha.
import type { PatternKind, TextureAmount, TexturePattern } from '../../../project/ui/model/text/paintLayers.ts';
import { normalizeTexturePattern } from '../../../project/ui/model/text/paintLayers.ts';
import { amountValueAt, textureColorChannels } from './amount.ts';
import { patternInk } from './patternInk.ts';
import { patternState, patternTakesSize } from './patternState.ts';

export interface PatternInput {
  readonly kind: PatternKind;
  readonly params?: Partial<TexturePattern>;
  readonly color: string;
  readonly opacity: number;
  readonly amount?: TextureAmount;
  readonly width: number;
  readonly height: number;
  readonly fontPx: number;
  readonly pixelRatio: number;
}

export interface RasterImage {
  readonly pixels: Uint8ClampedArray;
  readonly width: number;
  readonly height: number;
}

export const MAX_TEXTURE_SIDE = 4096;

/** Image size of a layer: the pixel ratio lowered so no side passes 4096 pixels. */
export function textureImageSize(width: number, height: number, pixelRatio: number): { w: number; h: number; ratio: number; width: number; height: number } {
  const w = Math.max(1, width);
  const h = Math.max(1, height);
  const ratio = Math.min(Math.max(0.1, pixelRatio), MAX_TEXTURE_SIDE / w, MAX_TEXTURE_SIDE / h);
  return { w, h, ratio, width: Math.max(1, Math.round(w * ratio)), height: Math.max(1, Math.round(h * ratio)) };
}

const SAMPLE_OFFSETS = [
  [-0.375, -0.125],
  [0.125, -0.375],
  [0.375, 0.125],
  [-0.125, 0.375],
] as const;

/** Whether an enabled amount map drives the pattern itself rather than masking it. */
export function amountDrivesPattern(kind: PatternKind, amount: TextureAmount | undefined): boolean {
  if (!amount?.enabled) return false;
  return kind === 'halftoneGradient' || kind === 'halftoneRadial' || (amount.mode === 'size' && patternTakesSize(kind));
}

export function rasterizePattern(input: PatternInput): RasterImage {
  const size = textureImageSize(input.width, input.height, input.pixelRatio);
  const params = normalizeTexturePattern(input.params ?? {});
  let state = patternState(input.kind, params, { width: size.w, height: size.h }, input.fontPx);
  const amount = input.amount;
  if (amount && amountDrivesPattern(input.kind, amount)) {
    const map = (x: number, y: number) => amountValueAt(amount, x, y, state.layerW, state.layerH);
    state = input.kind === 'halftoneGradient' || input.kind === 'halftoneRadial' ? { ...state, gradient: map } : { ...state, pulse: map };
  }
  const ink = patternInk(state);
  const [r, g, b] = textureColorChannels(input.color);
  const alphaScale = Math.min(1, Math.max(0, Number.isFinite(input.opacity) ? input.opacity : 0)) * 255;
  const pixels = new Uint8ClampedArray(size.width * size.height * 4);
  for (let py = 0; py < size.height; py += 1) {
    for (let px = 0; px < size.width; px += 1) {
      let sum = 0;
      for (const [ox, oy] of SAMPLE_OFFSETS) sum += ink((px + 0.5 + ox) / size.ratio, (py + 0.5 + oy) / size.ratio);
      const at = (py * size.width + px) * 4;
      pixels[at] = r;
      pixels[at + 1] = g;
      pixels[at + 2] = b;
      pixels[at + 3] = Math.round((sum / 4) * alphaScale);
    }
  }
  return { pixels, width: size.width, height: size.height };
}
