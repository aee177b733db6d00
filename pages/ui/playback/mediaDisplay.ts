// Media addresses and display choices of the page's own playback: which address an element loads,
// how large a still is drawn, which colour stands behind an empty picture, where a sticker sits.
import type { Asset } from '../../../project/ui/model/assets.ts';
import { isRecord, isFiniteNumber } from '../../../project/ui/model/records.ts';
import { playableUrl, resolveProjectPath, type PlaybackEnvironment } from '../../../project/ui/model/mediaPaths.ts';
import { OUTPUT_DEVICE_UNSUPPORTED } from '../../../project/ui/audio/previewAudioGraph.ts';

/** The address an element loads for a path: demo media as it is, else the path resolved and made playable. */
export function mediaUrl(path: string | undefined, projectRoot: string | undefined, environment: PlaybackEnvironment = {}): string | undefined {
  if (!path) return undefined;
  if (path.startsWith('/demo-media/')) return path;
  if (/^(blob|data):/i.test(path)) return path;
  const resolved = resolveProjectPath(path, projectRoot);
  return resolved ? playableUrl(resolved, environment) : undefined;
}

export function assetMediaUrl(asset: Pick<Asset, 'path' | 'sourcePath'>, projectRoot: string | undefined, environment: PlaybackEnvironment = {}): string | undefined {
  const path = asset.path || (typeof asset.sourcePath === 'string' ? asset.sourcePath : '');
  return mediaUrl(path, projectRoot, environment);
}

/** The part of a media element that can route its sound to an output device. */
interface RoutableElement {
  setSinkId?: (deviceId: string) => Promise<void>;
}

const applied = new WeakMap<object, { device: string; pending: Promise<void> }>();

/** Routes an element's sound to a device; one switch at a time per element, a repeated device is skipped. */
export function setOutputDevice(element: RoutableElement, deviceId: string): Promise<void> {
  if (typeof element.setSinkId !== 'function') return Promise.reject(new Error(OUTPUT_DEVICE_UNSUPPORTED));
  const previous = applied.get(element);
  if (previous && previous.device === deviceId) return previous.pending;
  const start = previous ? previous.pending.catch(() => undefined) : Promise.resolve();
  const pending = start.then(() => element.setSinkId?.(deviceId));
  applied.set(element, { device: deviceId, pending });
  pending.catch(() => {
    if (applied.get(element)?.pending === pending) applied.delete(element);
  });
  return pending;
}

/** Speed changes shift the pitch instead of keeping it (standard and prefixed switches). */
export function disablePitchPreservation(element: object): void {
  const target = element as { preservesPitch?: boolean; webkitPreservesPitch?: boolean; mozPreservesPitch?: boolean };
  target.preservesPitch = false;
  target.webkitPreservesPitch = false;
  target.mozPreservesPitch = false;
}

export const DEFAULT_FIT_SIZE = 1280;

/** A size scaled down so its longer side is at most `max`; each side rounded, at least 1. */
export function fitWithin(width: number, height: number, max = DEFAULT_FIT_SIZE): { readonly width: number; readonly height: number; readonly factor: number } {
  const w = Number.isFinite(width) ? width : 1;
  const h = Number.isFinite(height) ? height : 1;
  const limit = Number.isFinite(max) ? max : 1;
  const factor = Math.min(1, limit / Math.max(w, h, Number.MIN_VALUE));
  return { width: Math.max(1, Math.round(w * factor)), height: Math.max(1, Math.round(h * factor)), factor };
}

export function orientationClass(size: { readonly width: number; readonly height: number }): 'portrait' | 'square' | 'landscape' {
  if (size.height > size.width) return 'portrait';
  return size.height === size.width ? 'square' : 'landscape';
}

const HEX_COLOUR = /^#[0-9a-f]{6}$/i;

/** The canvas colour when the style guide's solid background is on: its #RRGGBB colour, else black. */
export function solidBackgroundColor(styleGuide: { readonly solidBackground?: unknown } | undefined): string | undefined {
  const solid = styleGuide?.solidBackground;
  if (!isRecord(solid) || solid.enabled !== true) return undefined;
  return typeof solid.color === 'string' && HEX_COLOUR.test(solid.color) ? solid.color : '#000000';
}

export function placeholderColor(sourceMode: boolean, colour: string | undefined): string {
  return !sourceMode && colour ? colour : '#000000';
}

export function solidClipColor(asset: Pick<Asset, 'solidColor'> | undefined): string | undefined {
  const colour = typeof asset?.solidColor === 'string' ? asset.solidColor.trim().toLowerCase() : '';
  return HEX_COLOUR.test(colour) ? colour : undefined;
}

export function isStillImageAsset(asset: Pick<Asset, 'type' | 'generatedKind' | 'solidColor' | 'path'> | undefined): boolean {
  if (!asset) return false;
  if (asset.type === 'image') return true;
  return asset.type === 'generated' && asset.generatedKind === 'image' && !asset.solidColor && !asset.path.startsWith('generated://');
}

const ASPECT_CANVASES: { readonly [aspect: string]: { readonly width: number; readonly height: number } } = {
  '9:16': { width: 1080, height: 1920 },
  '1:1': { width: 1080, height: 1080 },
};

/** The scale that fits a canvas (or an aspect text) into a box; 1 for a box without a real size. */
export function previewScaleFor(canvas: { readonly width: number; readonly height: number } | string, width: number, height: number): number {
  if (!(Number.isFinite(width) && width > 0 && Number.isFinite(height) && height > 0)) return 1;
  const size = typeof canvas === 'string' ? (ASPECT_CANVASES[canvas] ?? { width: 1920, height: 1080 }) : canvas;
  return Math.min(width / size.width, height / size.height);
}

export interface StickerPlacement {
  readonly scale: number;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly rotation?: number;
}

function numberOr(value: unknown, fallback: number): number {
  return isFiniteNumber(value) ? value : fallback;
}

/** A library sticker's default placement: its height a share of the canvas, centred on its default position. */
export function defaultStickerPlacement(asset: Asset, canvas: { readonly width: number; readonly height: number }): StickerPlacement {
  const library = isRecord(asset.objectLibrary) ? asset.objectLibrary : {};
  const defaults = isRecord(library.defaults) ? library.defaults : {};
  const assetHeight = numberOr(asset.height, 0) > 0 ? Number(asset.height) : canvas.height;
  const scale = Math.max(0.01, Math.round(((canvas.height * numberOr(defaults.scale, 0.3)) / assetHeight) * 1000) / 1000);
  return {
    scale,
    xPercent: isFiniteNumber(defaults.xPercent) ? defaults.xPercent - 50 : 0,
    yPercent: isFiniteNumber(defaults.yPercent) ? defaults.yPercent - 50 : 0,
    rotation: 0,
  };
}

/** A sticker's box on the canvas in pixels, with its rotation. */
export function stickerBoxOnCanvas(
  asset: Asset,
  placement: StickerPlacement | undefined,
  canvas: { readonly width: number; readonly height: number },
): { readonly x: number; readonly y: number; readonly width: number; readonly height: number; readonly rotation: number } {
  const place = placement ?? defaultStickerPlacement(asset, canvas);
  const width = (numberOr(asset.width, 0) > 0 ? Number(asset.width) : canvas.width) * place.scale;
  const height = (numberOr(asset.height, 0) > 0 ? Number(asset.height) : canvas.height) * place.scale;
  const centreX = ((50 + place.xPercent) / 100) * canvas.width;
  const centreY = ((50 + place.yPercent) / 100) * canvas.height;
  return { x: centreX - width / 2, y: centreY - height / 2, width, height, rotation: numberOr(place.rotation, 0) };
}

export interface NativePreviewTraceState {
  readonly control?: number;
  readonly seconds?: number;
  readonly status?: unknown;
}

/** The native player's entry of the playback trace, when there is a native preview state. */
export function nativeTraceEntries(state: NativePreviewTraceState | undefined | null): readonly JsonTraceEntry[] {
  if (!state) return [];
  const entry: JsonTraceEntry = {
    k: 'native',
    t: Math.round(numberOr(state.seconds, 0) * 1000) / 1000,
    r: state.status,
    v: true,
    s: '',
    a: true,
  };
  return [state.control !== undefined && state.control !== 2 ? { ...entry, p: state.control } : entry];
}

export interface JsonTraceEntry {
  readonly k: string;
  readonly p?: number;
  readonly t: number;
  readonly r: unknown;
  readonly v: boolean;
  readonly s: string;
  readonly a: boolean;
}

export function releaseBlobUrl(address: string | undefined, revoke: (url: string) => void = (url) => URL.revokeObjectURL(url)): void {
  if (address?.startsWith('blob:')) revoke(address);
}
