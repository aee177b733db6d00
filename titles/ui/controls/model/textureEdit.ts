// The texture editor's records: the texture a paint edits, the kind names and choices, the grain
// seed step, and which amount modes a kind offers.
import {
  PATTERN_KINDS,
  defaultTextTexture,
  defaultTexturePattern,
  isPatternKind,
  normalizeTextTexture,
  type TextTexture,
} from '../../../../project/ui/model/text/paintLayers.ts';
import { patternTakesSize } from '../../../../pages/ui/textPaint/patternState.ts';

export type TextureKind = TextTexture['kind'];

/** The kinds the pattern choice offers, with their labels. */
export const TEXTURE_KIND_CHOICES: readonly (readonly [TextureKind, string])[] = [
  ['grain', '雜訊顆粒 / Grain'],
  ['stripes', '柔邊斜紋 / Soft Stripes'],
  ...PATTERN_KINDS,
];

export const TEXTURE_FLOW_LABELS: { readonly [F in TextTexture['flow']]: string } = { sentence: '整句連續', perChar: '每個字各自一組' };

/** The kind's short name: its Chinese label. */
export function textureKindName(kind: TextureKind): string {
  if (kind === 'grain') return '雜訊顆粒';
  if (kind === 'stripes') return '柔邊斜紋';
  const label = PATTERN_KINDS.find(([id]) => id === kind)?.[1] ?? '';
  return label.split(' / ')[0];
}

/** The texture of a paint; a paint without one starts from the defaults, switched off. */
export function paintTexture(texture: TextTexture | undefined): TextTexture {
  return texture ?? { ...defaultTextTexture(), enabled: false };
}

/** The texture with the change, normalised. */
export function editTexture(texture: TextTexture, change: Partial<TextTexture>): TextTexture {
  return normalizeTextTexture({ ...texture, ...change });
}

/** Another kind; any kind but stripes brings the default pattern parameters when there are none. */
export function chooseTextureKind(texture: TextTexture, kind: TextureKind): TextTexture {
  const pattern = kind !== 'stripes' && !texture.pattern ? { pattern: defaultTexturePattern() } : {};
  return editTexture(texture, { kind, ...pattern });
}

export const MAX_GRAIN_SEED = 1000000;

/** The next grain seed, wrapping to 0 after the last. */
export function nextGrainSeed(seed: number): number {
  return (Math.round(seed) + 1) % (MAX_GRAIN_SEED + 1);
}

/** Halftone kinds whose dot size is the amount map itself. */
export function amountIsDotDensity(kind: TextureKind): boolean {
  return kind === 'halftoneGradient' || kind === 'halftoneRadial';
}

/** Whether an amount map can size the kind's pattern (else it only fades it). */
export function amountCanSize(kind: TextureKind): boolean {
  return isPatternKind(kind) && patternTakesSize(kind);
}
