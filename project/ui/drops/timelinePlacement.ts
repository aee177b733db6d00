// Files dropped on the timeline: after the import, each dropped path is matched to its asset and
// the assets are placed one after another from the target frame through the editor's clip
// creation; refusals are collected and reported with the success.
import type { Asset } from '../model/assets';

export type DropEditMode = 'insert' | 'overwrite';

export interface DropTarget {
  readonly frame: number;
  readonly trackId: string;
}

export interface ClipRequest {
  readonly assetId: string;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly trackId: string;
  readonly timelineStartFrame: number;
  readonly editMode: DropEditMode;
}

/** The editor's clip creation: placed with its end frame, or refused with a reason. */
export type PlaceClip = (request: ClipRequest) => { readonly placed: true; readonly endFrame: number } | { readonly placed: false; readonly reason: string };

export interface PlacementResult {
  readonly placed: number;
  readonly startFrame: number;
  readonly endFrame: number;
  readonly message: string;
}

function fileName(path: string): string {
  const parts = path.split('/');
  return parts[parts.length - 1] ?? path;
}

/** The asset of each dropped path, in path order, without repeats. */
export function assetsForDroppedPaths(paths: readonly string[], assets: readonly Asset[]): Asset[] {
  const found: Asset[] = [];
  for (const path of paths) {
    const exact = assets.find((asset) => asset.sourcePath === path || asset.path === path);
    const byName = exact ?? assets.find((asset) => typeof asset.sourcePath === 'string' && asset.sourcePath.endsWith(`/${fileName(path)}`));
    if (byName && !found.includes(byName)) found.push(byName);
  }
  return found;
}

/** Places the assets back to back; throws the message when none could be placed. */
export function placeDroppedAssets(assets: readonly Asset[], target: DropTarget, editMode: DropEditMode, placeClip: PlaceClip): PlacementResult {
  if (assets.length === 0) throw '素材匯入後找不到對應的檔案。';
  let frame = target.frame;
  let first: number | undefined;
  let placed = 0;
  const refusals: string[] = [];
  for (const asset of assets) {
    const result = placeClip({
      assetId: asset.id,
      sourceInFrame: 0,
      sourceOutFrame: Math.max(1, asset.durationFrames),
      trackId: target.trackId,
      timelineStartFrame: frame,
      editMode,
    });
    if (result.placed) {
      first ??= frame;
      frame = result.endFrame;
      placed += 1;
    } else {
      refusals.push(`${asset.name}：${result.reason}`);
    }
  }
  if (placed === 0) throw `素材已匯入素材庫，但放不進時間軸：${refusals.join('；')}`;
  const note = refusals.length > 0 ? `（${refusals.join('；')}）` : '';
  return { placed, startFrame: first ?? target.frame, endFrame: frame, message: `已把 ${placed} 個素材放到時間軸，播放頭在素材開頭。${note}` };
}
