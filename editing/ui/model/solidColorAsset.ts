// Solid-colour assets: a plain colour used as a picture, backed by no file.
import type { Asset } from '../../../project/ui/model/assets.ts';
import { canvasSizeForStyleGuide, type StyleGuideCanvas } from '../../../project/ui/model/canvas.ts';
import { randomBase36 } from '../../../project/ui/model/ids.ts';

export const DEFAULT_SOLID_COLOR = '#06185e';
const SOLID_HEX = /^#[0-9a-fA-F]{6}$/;

/** "#" and six hex digits in lower case; anything else is the default navy. */
export function normalizeSolidColor(value: unknown): string {
  const text = typeof value === 'string' ? value.trim() : '';
  return SOLID_HEX.test(text) ? text.toLowerCase() : DEFAULT_SOLID_COLOR;
}

interface SolidDocument {
  readonly fps: number;
  readonly styleGuide?: StyleGuideCanvas;
}

export interface SolidAssetOptions {
  readonly now?: Date;
  readonly seed?: string;
}

/** A generated image asset of one colour at the document's canvas size, five seconds long. */
export function makeSolidColorAsset(document: SolidDocument, request: { readonly name?: string; readonly color?: unknown }, options: SolidAssetOptions = {}): Asset {
  const color = normalizeSolidColor(request.color);
  const now = options.now ?? new Date();
  const seed = options.seed ?? `${now.getTime()}_${randomBase36()}`;
  const name = (request.name ?? '').trim() || `Solid ${color.toUpperCase()}`;
  const canvas = canvasSizeForStyleGuide(document.styleGuide);
  const createdAt = now.toISOString();
  const reference = `generated://solid/${color.slice(1)}`;
  return {
    id: `asset_solid_${seed}`,
    type: 'generated',
    generatedKind: 'image',
    name,
    path: reference,
    sourcePath: reference,
    durationFrames: Math.max(1, Math.round(document.fps * 5)),
    durationSeconds: 5,
    fps: document.fps,
    width: canvas.width,
    height: canvas.height,
    provider: 'user',
    prompt: color,
    solidColor: color,
    createdAt,
    importedAt: createdAt,
  };
}

/** The seed that gives one colour one asset id. */
export function presetSolidSeed(color: unknown): string {
  return `preset_${normalizeSolidColor(color).slice(1)}`;
}
