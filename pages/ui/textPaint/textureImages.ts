// Texture images for the page: rasterised pixels drawn into a canvas, encoded as PNG and kept in
// small caches so a title redrawn frame after frame reuses its images. A frame capture waits for
// every image made so far to finish decoding.
import { rasterizeGrain, type GrainInput } from './grain.ts';
import { rasterizePattern, type PatternInput, type RasterImage } from './patterns.ts';

/** How long an evicted blob URL stays valid, so images still on screen can finish with it. */
const RELEASE_DELAY_MS = 5000;

function releaseLater(url: string): void {
  if (!url.startsWith('blob:')) return;
  setTimeout(() => URL.revokeObjectURL(url), RELEASE_DELAY_MS);
}

/**
 * Image URLs by key, bounded: "lru" moves a hit to the newest place, "fifo" keeps insertion order.
 * The oldest entry is evicted past the limit and its URL released later.
 */
export class ImageUrlCache {
  private readonly entries = new Map<string, string>();
  constructor(
    private readonly limit: number,
    private readonly policy: 'lru' | 'fifo',
    private readonly release: (url: string) => void = releaseLater,
  ) {}

  get size(): number {
    return this.entries.size;
  }

  has(key: string): boolean {
    return this.entries.has(key);
  }

  getOrMake(key: string, make: () => string): string {
    const found = this.entries.get(key);
    if (found !== undefined) {
      if (this.policy === 'lru') {
        this.entries.delete(key);
        this.entries.set(key, found);
      }
      return found;
    }
    const url = make();
    this.entries.set(key, url);
    while (this.entries.size > this.limit) {
      const [oldestKey, oldestUrl] = this.entries.entries().next().value as [string, string];
      this.entries.delete(oldestKey);
      this.release(oldestUrl);
    }
    return url;
  }
}

const patternCache = new ImageUrlCache(48, 'lru');
const grainCache = new ImageUrlCache(24, 'fifo');
const patternDecodes = new Set<Promise<void>>();
const grainDecodes = new Set<Promise<void>>();

function pngDataUrl(image: RasterImage): string {
  const canvas = document.createElement('canvas');
  canvas.width = image.width;
  canvas.height = image.height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('2D canvas context is not available.');
  context.putImageData(new ImageData(new Uint8ClampedArray(image.pixels), image.width, image.height), 0, 0);
  return canvas.toDataURL('image/png');
}

function blobUrlOf(dataUrl: string): string {
  const comma = dataUrl.indexOf(',');
  const bytes = atob(dataUrl.slice(comma + 1));
  const buffer = new Uint8Array(bytes.length);
  for (let index = 0; index < bytes.length; index += 1) buffer[index] = bytes.charCodeAt(index);
  return URL.createObjectURL(new Blob([buffer], { type: 'image/png' }));
}

function trackDecode(url: string, pending: Set<Promise<void>>): void {
  const image = new Image();
  image.src = url;
  const settled: Promise<void> = image
    .decode()
    .catch(() => undefined)
    .finally(() => pending.delete(settled));
  pending.add(settled);
}

function hasDocument(): boolean {
  return typeof document !== 'undefined' && typeof Image !== 'undefined';
}

const round2 = (value: number) => Number(value.toFixed(2));

export function patternCacheKey(input: PatternInput): string {
  return JSON.stringify([
    input.kind,
    input.params ?? null,
    input.color,
    Number(input.opacity.toFixed(3)),
    input.amount?.enabled ? input.amount : null,
    Math.round(input.width),
    Math.round(input.height),
    round2(input.fontPx),
    round2(input.pixelRatio),
  ]);
}

/** URL of a pattern image (cached); nothing outside a page or for an empty layer. */
export function patternImageUrl(input: PatternInput): string | undefined {
  if (!hasDocument() || !(input.width > 0) || !(input.height > 0) || !(input.fontPx > 0)) return undefined;
  return patternCache.getOrMake(patternCacheKey(input), () => {
    const dataUrl = pngDataUrl(rasterizePattern(input));
    let url = dataUrl;
    try {
      url = blobUrlOf(dataUrl);
    } catch {
      // The data URL works too, only larger.
    }
    trackDecode(url, patternDecodes);
    return url;
  });
}

/** URL of a grain image (cached); nothing outside a page or for an empty layer. */
export function grainImageUrl(input: GrainInput): string | undefined {
  if (!hasDocument() || !(input.width > 0) || !(input.height > 0) || !(input.fontPx > 0)) return undefined;
  return grainCache.getOrMake(JSON.stringify(input), () => {
    const url = blobUrlOf(pngDataUrl(rasterizeGrain(input)));
    trackDecode(url, grainDecodes);
    return url;
  });
}

async function settle(pending: Set<Promise<void>>): Promise<void> {
  while (pending.size > 0) await Promise.all([...pending]);
}

/** Resolves when every pattern image made so far has decoded (or failed to). */
export function waitForTextureImages(): Promise<void> {
  return settle(patternDecodes);
}

/** Resolves when every grain image made so far has decoded (or failed to). */
export function waitForGrainImages(): Promise<void> {
  return settle(grainDecodes);
}
