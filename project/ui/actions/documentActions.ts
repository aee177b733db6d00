// Project actions that edit the open document without the core: the canvas format, the preview
// playback settings, the solid background and solid-colour assets. Each is `(document, args) →
// {document, message}`; the message is the status line's success text, when the action has one.
import type { Asset } from '../model/assets';
import { canvasSizeForStyleGuide, formatLabel, normalizeCanvasSize, type AspectRatio, type CanvasSize } from '../model/canvas';
import { stampUpdatedAt, type ProjectDocument } from '../model/document';
import { randomBase36 } from '../model/ids';
import { isRecord, type JsonRecord } from '../model/records';

export const DEFAULT_SOLID_COLOR = '#06185e';

export interface DocumentEdit {
  readonly document: ProjectDocument;
  readonly message?: string;
}

/** "#" and six hexadecimal digits in lower case; anything else is the house navy. */
export function normalizeSolidColor(color: unknown): string {
  const trimmed = typeof color === 'string' ? color.trim() : '';
  return /^#[0-9a-f]{6}$/i.test(trimmed) ? trimmed.toLowerCase() : DEFAULT_SOLID_COLOR;
}

export function changeProjectFormat(
  document: ProjectDocument,
  format: { readonly aspectRatio: AspectRatio; readonly canvasSize: CanvasSize },
  now = new Date(),
): DocumentEdit {
  const canvasSize = normalizeCanvasSize(format.canvasSize);
  let next: ProjectDocument = { ...document, styleGuide: { ...document.styleGuide, aspectRatio: format.aspectRatio, canvasSize } };
  if (isRecord(document.colorStandard)) next = { ...next, colorStandard: { ...document.colorStandard, width: canvasSize.width, height: canvasSize.height } };
  return { document: stampUpdatedAt(next, now), message: `專案格式已改為 ${formatLabel(format.aspectRatio, canvasSize)}` };
}

export function changePlaybackSettings(document: ProjectDocument, playback: JsonRecord, now = new Date()): DocumentEdit {
  const softwareSettings = { ...document.softwareSettings, playback: { ...document.softwareSettings.playback, ...playback } };
  return { document: stampUpdatedAt({ ...document, softwareSettings }, now) };
}

export function applySolidBackground(document: ProjectDocument, color: unknown, now = new Date()): DocumentEdit {
  const solid = normalizeSolidColor(color);
  const next = stampUpdatedAt({ ...document, styleGuide: { ...document.styleGuide, solidBackground: { enabled: true, color: solid } } }, now);
  return { document: next, message: `已套用 Solid 背景 ${solid.toUpperCase()}` };
}

/** A solid-colour picture asset; the seed makes its id (milliseconds and random characters by default). */
export function solidAsset(
  document: ProjectDocument,
  args: { readonly name?: unknown; readonly color: string },
  now: Date,
  seed = `${now.getTime()}_${randomBase36(6)}`,
): Asset {
  const digits = args.color.slice(1);
  const upper = args.color.toUpperCase();
  const name = typeof args.name === 'string' && args.name.trim() ? args.name.trim() : `Solid ${upper}`;
  const size = canvasSizeForStyleGuide(document.styleGuide);
  return {
    id: `asset_solid_${seed}`,
    type: 'generated',
    generatedKind: 'image',
    name,
    path: `generated://solid/${digits}`,
    sourcePath: `generated://solid/${digits}`,
    durationFrames: Math.max(1, document.fps * 5),
    durationSeconds: 5,
    fps: document.fps,
    width: size.width,
    height: size.height,
    provider: 'user',
    prompt: args.color,
    solidColor: args.color,
    createdAt: now.toISOString(),
    importedAt: now.toISOString(),
  };
}

/** Builds a solid asset, applies its colour as the background; answers its id to select. */
export function createSolidAsset(
  document: ProjectDocument,
  args: { readonly name?: unknown; readonly color: unknown },
  now = new Date(),
): DocumentEdit & { readonly assetId: string } {
  const color = normalizeSolidColor(args.color);
  const asset = solidAsset(document, { name: args.name, color }, now);
  const withAsset = { ...document, assets: [...document.assets, asset] };
  const applied = applySolidBackground(withAsset, color, now);
  return { document: applied.document, assetId: asset.id, message: `已建立並套用 Solid「${asset.name}」 ${color.toUpperCase()}` };
}

/** The asset of this solid colour: an existing one (colour compared without case), else a new preset one. */
export function ensureSolidAsset(
  document: ProjectDocument,
  args: { readonly name?: unknown; readonly color: unknown },
  now = new Date(),
): DocumentEdit & { readonly asset: Asset } {
  const color = normalizeSolidColor(args.color);
  const existing = document.assets.find((asset) => typeof asset.solidColor === 'string' && asset.solidColor.toLowerCase() === color);
  if (existing) return { document, asset: existing };
  const asset = solidAsset(document, { name: args.name, color }, now, `preset_${color.slice(1)}`);
  return { document: stampUpdatedAt({ ...document, assets: [...document.assets, asset] }, now), asset };
}
