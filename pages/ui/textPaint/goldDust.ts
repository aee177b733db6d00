// Gold dust: sparkling particles rising around a title. Every particle's life, place and twinkle
// come from integer hashes of the seed, its number and its cycle, so a title sparkles the same at
// the same time in every window.
import type { TextGoldDust } from '../../../project/ui/model/text/paintLayers.ts';
import { fnv1a } from './hash.ts';

export interface GoldDustParticle {
  /** Position in units of the frame's width and height, from its centre. */
  readonly u: number;
  readonly v: number;
  readonly r: number;
  readonly opacity: number;
  readonly glint: boolean;
}

export function goldDustSeed(text: string): number {
  return fnv1a(text);
}

/** Hash of a particle number and a slot, 0..1. */
function particleRandom(seed: number, particle: number, slot: number): number {
  let a = seed ^ Math.imul((particle + 2654435769) | 0, 2246822507 | 0) ^ Math.imul((slot + 2135587861) | 0, 3266489909 | 0);
  a = Math.imul(a ^ (a >>> 16), 2146121005);
  a = Math.imul(a ^ (a >>> 15), 2221713035 | 0);
  a ^= a >>> 16;
  return (a >>> 0) / 4294967296;
}

export function goldDustParticles(
  goldDust: TextGoldDust | undefined | null,
  seed: number,
  frame: { readonly width: number; readonly height: number },
  fontPx: number,
  elapsedSeconds: number,
): GoldDustParticle[] {
  if (!goldDust || !goldDust.enabled || !(goldDust.amount > 0) || !(goldDust.opacity > 0)) return [];
  const s = Math.max(4, fontPx);
  const W = Math.max(s, frame.width);
  const H = Math.max(s, frame.height);
  const spreadX = (goldDust.spread * s) / W;
  const spreadY = (goldDust.spread * s) / H;
  const count = Math.round(Math.min(400, Math.max(4, (goldDust.amount / 50) * 14 * (W / s) * Math.min(2, H / s))));
  const T = Math.max(0, elapsedSeconds) * goldDust.speed;
  const particles: GoldDustParticle[] = [];
  for (let x = 0; x < count; x += 1) {
    const R = (slot: number) => particleRandom(seed, x, slot);
    const life = 2.4 + R(1) * 2.6;
    const phase = T / life + R(2);
    const cycle = Math.floor(phase);
    const p = phase - cycle;
    const uStart = (R(100 + 7 * cycle) - 0.5) * (1 + 2 * spreadX);
    const vStart = (R(101 + 7 * cycle) - 0.5) * (1 + 2 * spreadY);
    const rise = (0.35 + R(3) * 0.55) * s;
    const sway = (0.06 + R(4) * 0.12) * s;
    const swayPhase = R(5) * 2 * Math.PI;
    const u = uStart + (Math.sin(p * 2 * Math.PI * 0.8 + swayPhase) * sway) / W;
    const v = vStart - (p * rise) / H;
    const fade = Math.sin(Math.PI * p) ** 0.7;
    const rate = 1.2 + R(6) * 2.4;
    const twinkle = 0.3 + 0.7 * (0.5 + 0.5 * Math.sin((T * rate + R(7)) * 2 * Math.PI));
    const g = R(8);
    const glint = g > 0.9;
    const r = (goldDust.size / 100) * s * (glint ? 0.8 + (g - 0.9) * 4 : 0.18 + g * g * 0.55);
    const opacity = goldDust.opacity * fade * twinkle;
    if (opacity >= 0.01) particles.push({ u, v, r, opacity, glint });
  }
  return particles;
}
