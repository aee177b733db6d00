// An object-library asset put on the timeline at a frame: the track it lands on, and the clip made
// for it, placed on the canvas where it was dropped.
import type { Asset } from '../../model/assets.ts';
import type { CanvasSize } from '../../model/canvas.ts';
import type { Clip } from '../../model/clip.ts';
import { clipEndFrame } from '../../model/clipTiming.ts';
import type { ProjectDocument } from '../../model/document.ts';
import { addTrack, type TrackKind } from '../../model/tracks.ts';
import { defaultStickerPlacement } from './libraryObjects.ts';

export type ObjectClipInsert = { readonly project: ProjectDocument; readonly clip: Clip } | { readonly error: string };

/** A point on the canvas in percent of its width and height (0,0 top left). */
export interface CanvasPoint {
  readonly x: number;
  readonly y: number;
}

const round2 = (value: number) => Math.round(value * 100) / 100;

/** "clip_obj_" + the time in base 36 + "_" + five random base-36 characters. */
function objectClipId(now: Date, random: () => number): string {
  let suffix = '';
  for (let i = 0; i < 5; i += 1) suffix += Math.floor(random() * 36).toString(36);
  return `clip_obj_${now.getTime().toString(36)}_${suffix}`;
}

/**
 * The project with a clip of `asset` at `frame`: on the first unlocked track of its kind (audio for
 * a sound, else video) that is free over the clip's span, else on a new track of that kind; the
 * clip lasts the asset's length (three seconds without one). A picture or movie gets the object's
 * default place on the canvas, centred on `point` when one is given. Answers {error} when no
 * track can be added.
 */
export function insertObjectAssetClip(
  project: ProjectDocument,
  asset: Asset,
  frame: number,
  canvas: CanvasSize,
  point?: CanvasPoint,
  now: Date = new Date(),
  random: () => number = Math.random,
): ObjectClipInsert {
  const kind: TrackKind = asset.type === 'audio' ? 'audio' : 'video';
  const fps = project.fps > 0 ? project.fps : 30;
  const start = Math.max(0, Math.round(Number.isFinite(frame) ? frame : 0));
  const stated = Number(asset.durationFrames);
  const length = Math.max(1, Math.round(Number.isFinite(stated) && stated > 0 ? stated : fps * 3));
  const end = start + length;
  const free = (trackId: string) => project.clips.every((clip) => clip.trackId !== trackId || clip.timelineStartFrame >= end || clipEndFrame(clip) <= start);
  let document = project;
  let trackId = project.tracks.find((track) => track.type === kind && track.locked !== true && free(track.id))?.id;
  if (trackId === undefined) {
    const added = addTrack(project, kind, undefined, now);
    if (!added.ok) return { error: added.reason };
    document = added.project;
    trackId = added.track.id;
  }
  const placement = kind === 'video' ? defaultStickerPlacement(asset, canvas) : undefined;
  const transform = placement ? { ...placement, ...(point ? { xPercent: round2(point.x - 50), yPercent: round2(point.y - 50) } : {}) } : undefined;
  const clip: Clip = {
    id: objectClipId(now, random),
    assetId: asset.id,
    trackId,
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: length,
    timelineDurationFrames: length,
    label: asset.name,
    source: 'user',
    ...(transform ? { transform } : {}),
  };
  return { project: { ...document, clips: [...document.clips, clip] }, clip };
}

/** The project with the asset in it, added or merged into the asset of the same id, and the asset as stored. */
export function withAsset(project: ProjectDocument, asset: Asset): { readonly project: ProjectDocument; readonly asset: Asset } {
  const at = project.assets.findIndex((entry) => entry.id === asset.id);
  if (at < 0) return { project: { ...project, assets: [...project.assets, asset] }, asset };
  const merged = { ...project.assets[at]!, ...asset };
  const assets = [...project.assets];
  assets[at] = merged;
  return { project: { ...project, assets }, asset: merged };
}
