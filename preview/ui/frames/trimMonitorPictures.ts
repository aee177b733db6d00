// Where the trim monitor's two pictures come from: an image clip shows its own file, a video clip
// a frame decoded by the core at the side's source frame (desktop only), anything else nothing.
// Pure apart from the loaders it drives.
import type { TrimMonitorSide } from './model/trimMonitor';
import { assetFilePath } from '../../../project/ui/model/mediaPaths';
import { createLatestFrameLoader, type LatestFrameLoader } from './latestFrameLoader';
import { sourceSecondsOfFrame, type NativeFrameRequest } from './nativeFrameClient';

/** The edge of the frames the trim monitor asks for. */
export const TRIM_MONITOR_FRAME_EDGE = 640;

export interface TrimPictureAsset {
  readonly id: string;
  readonly type: string;
  readonly path?: unknown;
  readonly sourcePath?: unknown;
}

export interface TrimPictureContext {
  readonly assets: readonly TrimPictureAsset[];
  readonly fps: number;
  readonly projectRoot: string | undefined;
  readonly desktop: boolean;
}

export type TrimPictureSource =
  { readonly kind: 'none' } | { readonly kind: 'file'; readonly path: string } | { readonly kind: 'frame'; readonly request: NativeFrameRequest };

/** "asset id:source frame": a side's picture changes only when this does. */
export function trimSideKey(side: TrimMonitorSide): string {
  return `${side.assetId}:${side.sourceFrame}`;
}

export function trimPictureSource(side: TrimMonitorSide | null, context: TrimPictureContext): TrimPictureSource {
  if (!side) return { kind: 'none' };
  const asset = context.assets.find((candidate) => candidate.id === side.assetId);
  if (!asset) return { kind: 'none' };
  const root = context.projectRoot?.startsWith('/') ? context.projectRoot : undefined;
  const path = assetFilePath(asset, root);
  if (asset.type === 'image') return path ? { kind: 'file', path } : { kind: 'none' };
  if (asset.type !== 'video' || !context.desktop || !path || !root) return { kind: 'none' };
  return {
    kind: 'frame',
    request: {
      sourcePath: path,
      projectRootPath: root,
      assetId: asset.id,
      sourceSeconds: sourceSecondsOfFrame(side.sourceFrame, context.fps),
      maxEdge: TRIM_MONITOR_FRAME_EDGE,
    },
  };
}

export interface TrimPicture {
  readonly key: string;
  /** The file shown; a video side keeps its last one while the next frame is decoded. */
  readonly path?: string;
  readonly error?: string;
}

/** One side's picture: files at once, decoded frames one request at a time. */
export interface TrimSidePictures {
  show(side: TrimMonitorSide | null, context: TrimPictureContext): void;
  dispose(): void;
}

export function createTrimSidePictures(
  loadFrame: (request: NativeFrameRequest) => Promise<{ readonly outputPath: string }>,
  onPicture: (picture: TrimPicture | null) => void,
): TrimSidePictures {
  let shownKey: string | undefined;
  const publish = (picture: TrimPicture | null) => onPicture(picture);
  const loader: LatestFrameLoader<{ key: string; request: NativeFrameRequest }> = createLatestFrameLoader({
    keyOf: (wish) => wish.key,
    load: async (wish) => (await loadFrame(wish.request)).outputPath,
    onOutcome: (outcome) => {
      if ('value' in outcome) publish({ key: outcome.key, path: outcome.value });
      else publish({ key: outcome.key, error: outcome.error });
    },
  });
  return {
    show(side, context) {
      const key = side ? trimSideKey(side) : undefined;
      if (key === shownKey) return;
      shownKey = key;
      const source = trimPictureSource(side, context);
      if (source.kind === 'none') publish(side ? { key: trimSideKey(side) } : null);
      else if (source.kind === 'file') publish({ key: trimSideKey(side!), path: source.path });
      else loader.want({ key: trimSideKey(side!), request: source.request });
    },
    dispose() {
      loader.dispose();
    },
  };
}
