// A pointer drag of source material (a media bin card, the source monitor's range) while it is over
// the window: what the timeline shows of it (where it would land and how, the new-track zone, the
// outline of the clip an Alt release would replace) and how it ends early (Escape, the right button,
// the window losing focus), after which its release places nothing. Pure but for the window listeners.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { videoAssetHasAudio } from '../../../../project/ui/model/assets.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';
import { placementTracks } from '../../sourceMonitor/model/placement.ts';
import type { DropEditMode } from '../../../../project/ui/drops/timelinePlacement.ts';
import { dropEditMode } from '../panel/finderDrop.ts';
import { canDropOnNewVideoTrack, trackAcceptsSource, type SourceClipPayload } from './model/sourceDrop.ts';

/** Where the dragged range would land on one row: its first frame, its length and how it goes in. */
export interface SourceDragPreview {
  readonly trackId: string;
  readonly frame: number;
  readonly frames: number;
  readonly editMode: DropEditMode;
}

/** The clip an Alt release would replace, outlined where its block is on screen. */
export interface ReplaceOutline {
  readonly clipId: string;
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
  readonly ok: boolean;
  readonly message: string;
}

export interface SourceDragView {
  /** A pointer drag of source material is under way. */
  readonly active: boolean;
  /** The new-track zone is offered (the material may open a new video track). */
  readonly zoneOffered: boolean;
  /** The frame of the zone's start line while the pointer is over the zone. */
  readonly zoneFrame: number | null;
  readonly editMode: DropEditMode;
  readonly previews: readonly SourceDragPreview[];
  readonly replace: ReplaceOutline | null;
}

export const NO_SOURCE_DRAG: SourceDragView = { active: false, zoneOffered: false, zoneFrame: null, editMode: 'overwrite', previews: [], replace: null };

export const NEW_TRACK_ZONE_LABEL = '新增 V 軌';
export const NEW_TRACK_ZONE_TEXT = '放開後新增影片軌道';
export const REPLACE_OK_TEXT = '⌥ 取代這段';

const IDEOGRAPHIC_SPACE = '\u3000';

/** The label of a drop preview: how the range goes in, the time, and what Ctrl turns it into. */
export function sourcePreviewLabel(editMode: DropEditMode, time: string, commandKey: string): string {
  return editMode === 'insert'
    ? `插入：後面往後推 · ${time}${IDEOGRAPHIC_SPACE}按住 ${commandKey} 改成覆蓋`
    : `覆蓋：蓋掉底下的片段 · ${time}${IDEOGRAPHIC_SPACE}按住 ${commandKey} 改成插入`;
}

/** What the pointer is over during the drag. */
export type DragPointerTarget =
  | { readonly kind: 'replace'; readonly outline: ReplaceOutline }
  | { readonly kind: 'new-video-track'; readonly frame: number }
  | { readonly kind: 'track'; readonly trackId: string; readonly frame: number }
  | { readonly kind: 'none' };

/**
 * The view of the drag for a pointer target: the replace outline alone; the zone line when the zone
 * is offered; on a track that takes the material a preview there and, for a video with sound on a
 * video track, on the sound track its sound would go to.
 */
export function sourceDragView(
  payload: SourceClipPayload,
  project: { readonly tracks: readonly Track[]; readonly assets: readonly Asset[] },
  target: DragPointerTarget,
  sourceEditMode: DropEditMode,
  swap: boolean,
): SourceDragView {
  const editMode = dropEditMode(sourceEditMode, swap);
  const zoneOffered = canDropOnNewVideoTrack(payload, project);
  const base: SourceDragView = { active: true, zoneOffered, zoneFrame: null, editMode, previews: [], replace: null };
  if (target.kind === 'replace') return { ...base, replace: target.outline };
  if (target.kind === 'new-video-track') return zoneOffered ? { ...base, zoneFrame: target.frame } : base;
  if (target.kind === 'none') return base;
  const track = project.tracks.find((entry) => entry.id === target.trackId);
  if (!trackAcceptsSource(payload, track, project.assets)) return base;
  const frames = Math.max(1, payload.sourceOutFrame - payload.sourceInFrame);
  const previews: SourceDragPreview[] = [{ trackId: target.trackId, frame: target.frame, frames, editMode }];
  const asset = project.assets.find((entry) => entry.id === payload.assetId);
  if (asset && track?.type === 'video' && videoAssetHasAudio(asset)) {
    const sound = placementTracks(project, asset, target.trackId).audioTrackId;
    if (sound !== undefined && project.tracks.some((entry) => entry.id === sound)) previews.push({ trackId: sound, frame: target.frame, frames, editMode });
  }
  return { ...base, previews };
}

/** Two views draw the same. */
export function sameSourceDragView(a: SourceDragView, b: SourceDragView): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

export interface SourcePointerDragHooks {
  /** The view for a pointer position with the keys held then. */
  evaluate(x: number, y: number, altKey: boolean, swap: boolean): void;
  /** Ends the drag without placing anything. */
  cancel(): void;
  /** Ctrl pressed or let go: the preview's edit mode follows. */
  swapChanged(swap: boolean): void;
}

/**
 * Watches the window while a pointer drag of source material lasts: moves are evaluated once per
 * animation frame; Escape, a right-button press and the window losing focus cancel the drag. Answers
 * the function that stops watching.
 */
export function watchSourcePointerDrag(target: Window, hooks: SourcePointerDragHooks): () => void {
  let frame = 0;
  let last: { x: number; y: number; alt: boolean; swap: boolean } | undefined;
  const moved = (event: PointerEvent | MouseEvent) => {
    if (event.button === 2 && event.type === 'pointermove') return cancel(event);
    last = { x: event.clientX, y: event.clientY, alt: event.altKey, swap: event.ctrlKey || event.metaKey };
    if (frame !== 0) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      if (last) hooks.evaluate(last.x, last.y, last.alt, last.swap);
    });
  };
  const cancel = (event?: Event) => {
    event?.preventDefault();
    event?.stopPropagation();
    hooks.cancel();
  };
  const keys = (event: KeyboardEvent) => {
    if (event.type === 'keydown' && event.key === 'Escape') return cancel(event);
    hooks.swapChanged(event.ctrlKey || event.metaKey);
  };
  const pressed = (event: MouseEvent) => {
    if (event.button === 2) cancel(event);
  };
  const menu = (event: MouseEvent) => event.preventDefault();
  const blur = () => hooks.cancel();
  target.addEventListener('pointermove', moved, true);
  target.addEventListener('mousemove', moved, true);
  target.addEventListener('keydown', keys, true);
  target.addEventListener('keyup', keys, true);
  target.addEventListener('mousedown', pressed, true);
  target.addEventListener('pointerdown', pressed, true);
  target.addEventListener('contextmenu', menu, true);
  target.addEventListener('blur', blur);
  return () => {
    cancelAnimationFrame(frame);
    target.removeEventListener('pointermove', moved, true);
    target.removeEventListener('mousemove', moved, true);
    target.removeEventListener('keydown', keys, true);
    target.removeEventListener('keyup', keys, true);
    target.removeEventListener('mousedown', pressed, true);
    target.removeEventListener('pointerdown', pressed, true);
    target.removeEventListener('contextmenu', menu, true);
    target.removeEventListener('blur', blur);
  };
}
