// Which videos get a lighter proxy file for the preview, where the proxy is made from, and how a
// finished proxy is recorded on its asset. Pure: the queue and the hook build on these.
import type { Asset } from '../model/assets.ts';
import { assetFilePath } from '../model/mediaPaths.ts';
import { isFiniteNumber } from '../model/records.ts';

const FULL_HD_LONG_SIDE = 1920;
const FULL_HD_PIXELS = 1920 * 1080;
/** Files at least this large (750 MiB) play badly whatever their codec. */
export const LARGE_FILE_BYTES = 750 * 1024 * 1024;
const HEVC_NAMES: ReadonlySet<string> = new Set(['hevc', 'h265', 'h.265']);

/**
 * The file a proxy is made from: the asset's resolved source file, where a copied asset's own copy
 * inside the project counts, not the original it was copied from.
 */
export function proxySourcePath(asset: Asset, projectRoot: unknown): string | undefined {
  return asset.storage === 'copied' ? assetFilePath({ path: asset.path }, projectRoot) : assetFilePath(asset, projectRoot);
}

export function hasVideoProxy(asset: Asset): boolean {
  return typeof asset.videoProxyPath === 'string' && asset.videoProxyPath.trim() !== '';
}

/** Heavy to play: HEVC, larger than Full HD, or a very large file. */
export function isHeavyVideo(asset: Asset): boolean {
  const codec = typeof asset.videoCodec === 'string' ? asset.videoCodec.trim().toLowerCase() : '';
  if (HEVC_NAMES.has(codec)) return true;
  const { width, height } = asset;
  if (isFiniteNumber(width) && isFiniteNumber(height)) {
    if (Math.max(width, height) > FULL_HD_LONG_SIDE || width * height > FULL_HD_PIXELS) return true;
  }
  return isFiniteNumber(asset.fileSizeBytes) && asset.fileSizeBytes >= LARGE_FILE_BYTES;
}

/** A video without a proxy whose source resolves and that is heavy to play. */
export function isProxyCandidate(asset: Asset, projectRoot: unknown): boolean {
  return asset.type === 'video' && !hasVideoProxy(asset) && proxySourcePath(asset, projectRoot) !== undefined && isHeavyVideo(asset);
}

/** What one proxy job is known by: the project, the asset and the file it reads. */
export function proxyJobKey(projectId: string, assetId: string, sourcePath: string): string {
  return `${projectId}:${assetId}:${sourcePath}`;
}

export interface ProxyResult {
  readonly projectId: string;
  readonly assetId: string;
  readonly sourcePath: string;
  readonly outputPath: string;
}

interface ProxyDocument {
  readonly id: string;
  readonly assets: readonly Asset[];
  readonly projectRootPath?: unknown;
}

/**
 * The document with the finished proxy recorded, or the same document when the result no longer
 * fits: another project, a relative output, an asset that is gone, no longer a video, points at
 * another source by now, or already records this proxy.
 */
export function applyProxyResult<D extends ProxyDocument>(document: D, result: ProxyResult): D {
  if (document.id !== result.projectId || !result.outputPath.startsWith('/')) return document;
  const index = document.assets.findIndex((asset) => asset.id === result.assetId);
  const asset = document.assets[index];
  if (!asset || asset.type !== 'video') return document;
  if (proxySourcePath(asset, document.projectRootPath) !== result.sourcePath || asset.videoProxyPath === result.outputPath) return document;
  const assets = document.assets.slice();
  assets[index] = { ...asset, videoProxyPath: result.outputPath };
  return { ...document, assets };
}
