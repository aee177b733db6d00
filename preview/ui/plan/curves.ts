// The colour-curves effect as the preview reads it: the one curves entry of a clip, its lookup tables
// (64 samples for the native plan, 256 bytes for the page), its signature and setting a new one.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { evaluateCurve, normalizeVideoEffect, type CurvesEffect, type VideoEffect } from '../../../project/ui/model/clipVideo.ts';
import { dec5 } from './planValues.ts';

/** A stored curves entry read through the document's rules; undefined when it is not a curves entry. */
export function normalizeCurvesEffect(stored: unknown): CurvesEffect | undefined {
  const effect = normalizeVideoEffect(stored);
  return effect?.type === 'curves' ? effect : undefined;
}

/** The clip's curves entry when it is switched on. */
export function enabledCurvesEffect(clip: Pick<Clip, 'video'>): CurvesEffect | undefined {
  for (const stored of clip.video?.effects ?? []) {
    const effect = normalizeCurvesEffect(stored);
    if (effect?.enabled) return effect;
  }
  return undefined;
}

/** One sample of the tables: red, green and blue through their own curve then the master, alpha alone. */
function sampleAt(channels: CurvesEffect['channels'], v: number): readonly [number, number, number, number] {
  const colour = (own: CurvesEffect['channels']['r']) => evaluateCurve(channels.rgb, evaluateCurve(own, v));
  return [colour(channels.r), colour(channels.g), colour(channels.b), evaluateCurve(channels.a, v)];
}

/** n samples (at least 2) at v = k / (n − 1), each [red, green, blue, alpha] in 0..1. */
export function curveTables(effect: Pick<CurvesEffect, 'channels'>, samples: number): readonly (readonly [number, number, number, number])[] {
  const n = Math.max(2, Math.floor(samples));
  return Array.from({ length: n }, (_, k) => sampleAt(effect.channels, k / (n - 1)));
}

/** The page's lookup table: 256 samples as RGBA bytes. */
export function curvesLookupTable(effect: Pick<CurvesEffect, 'channels'>): Uint8Array {
  const table = new Uint8Array(256 * 4);
  curveTables(effect, 256).forEach((sample, k) => sample.forEach((value, channel) => (table[k * 4 + channel] = Math.round(value * 255))));
  return table;
}

/** Maps RGBA bytes in place, each channel through its own column of the table. */
export function applyCurvesTable(table: Uint8Array, pixels: Uint8Array | Uint8ClampedArray): void {
  for (let index = 0; index < pixels.length; index += 1) pixels[index] = table[pixels[index] * 4 + (index % 4)];
}

/** What decides whether two curves entries draw alike. */
export function curvesSignature(effect: Pick<CurvesEffect, 'enabled' | 'channels'>): string {
  return JSON.stringify({ enabled: effect.enabled, channels: effect.channels });
}

/** The 192 numbers the native plan carries: red, green, blue of 64 samples, to 5 decimals. */
export function curvesSamples(effect: Pick<CurvesEffect, 'channels'>): readonly number[] {
  return curveTables(effect, 64).flatMap(([red, green, blue]) => [dec5(red), dec5(green), dec5(blue)]);
}

/** The clip with this curves entry as its only one, last in its effects. */
export function setClipCurves<C extends Clip>(clip: C, curves: unknown): C {
  const effect = normalizeCurvesEffect({ ...(typeof curves === 'object' && curves !== null ? curves : {}), type: 'curves' });
  const others: VideoEffect[] = (clip.video?.effects ?? []).filter((entry) => entry.type !== 'curves');
  return { ...clip, video: { ...(clip.video ?? {}), effects: effect ? [...others, effect] : others } };
}
