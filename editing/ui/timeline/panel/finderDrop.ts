// The timeline's side of files dropped from the file manager: where a window position lands on the
// timeline (from the mounted panel's geometry), the preview shown while files are dragged over a
// track, the pending-import marker while a drop is imported, and the clip creation the drop places
// its assets with (the source placement that media bin drops use). The project root drives it; the
// panel draws its preview and pending states.
import { videoAssetHasAudio, type Asset } from '../../../../project/ui/model/assets.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { DropEditMode, DropTarget, PlaceClip } from '../../../../project/ui/drops/timelinePlacement.ts';
import type { TimelineDropTarget } from '../../../../project/ui/projectRoot.tsx';
import type { EditorSession } from '../../editor/editorSession.ts';
import { lockedTrackMessage } from '../ops/locks.ts';
import { placementTracks, placeSourceRange } from '../../sourceMonitor/model/placement.ts';
import type { Clip } from '../ops/types.ts';

export interface FinderDropPreview {
  readonly trackId: string;
  readonly frame: number;
  readonly editMode: DropEditMode;
}

export interface FinderImportPending {
  readonly trackId: string;
  readonly frame: number;
  readonly names: readonly string[];
}

export interface FinderDropView {
  readonly preview: FinderDropPreview | null;
  readonly pending: FinderImportPending | null;
}

/** Finds the track and the (snapped) frame under a window position; given by the mounted panel. */
export type LocateDrop = (position: { readonly x: number; readonly y: number }) => DropTarget | undefined;

export interface TimelineFinderDrop extends TimelineDropTarget {
  /** The panel hands its geometry over while it is mounted (null when it goes). */
  attachPanel(locate: LocateDrop | null): void;
  subscribe(listener: () => void): () => void;
  view(): FinderDropView;
  /** A drag over the window at a position; null ends the preview. */
  showPreview(position: { readonly x: number; readonly y: number } | null): void;
  /** The drop being imported at its target; null when the import ended. */
  showPending(pending: FinderImportPending | null): void;
}

export const DROP_TRACK_REFUSED = '這份素材不能放到這條軌道上（影片素材要放影片軌）。';
const MODIFIER_POLL_MS = 150;

/** Insert when the editor's source edit mode is insert, unless Command (Ctrl here) swaps it. */
export function dropEditMode(sourceEditMode: DropEditMode, commandHeld: boolean): DropEditMode {
  return (sourceEditMode === 'insert') !== commandHeld ? 'insert' : 'overwrite';
}

/** Whether a track takes clips of an asset: video tracks visual media, audio tracks sound. */
export function trackTakesAsset(trackType: string, asset: Asset): boolean {
  if (trackType === 'video') return asset.type === 'video' || asset.type === 'image' || asset.type === 'generated';
  if (trackType === 'audio') return asset.type === 'audio' || videoAssetHasAudio(asset);
  return false;
}

/**
 * The asset placed on the track through the source placement, as a drop from the media bin is: a
 * video with sound brings its linked sound clip on a free sound track. The stamp gets a counter when
 * the ids it gives are already taken (two drops within one millisecond).
 */
function placeWholeAsset(document: ProjectDocument, asset: Asset, request: Parameters<PlaceClip>[0], stamp: number) {
  const taken = new Set(document.clips.map((clip) => clip.id));
  const tracks = placementTracks(document, asset, request.trackId);
  for (let n = 1; ; n += 1) {
    const placed = placeSourceRange(document, { ...request, trackId: tracks.primaryTrackId, audioTrackId: tracks.audioTrackId }, n === 1 ? stamp : `${stamp}_${n}`);
    if (!placed.ok || !placed.selectedClipIds.some((id) => taken.has(id))) return placed;
  }
}

/**
 * One dropped asset placed on a track of the document: inserted (later clips pushed right on the
 * unlocked tracks) or overwriting what lies under it, a video with sound with its linked sound clip
 * on a free sound track. The clip list, the new clips and the placed end, or why not.
 */
export function placeAssetClip(
  document: ProjectDocument,
  request: Parameters<PlaceClip>[0],
  stamp: number,
): { readonly clips: readonly Clip[]; readonly clipId: string; readonly clipIds: readonly string[]; readonly endFrame: number } | { readonly reason: string } {
  const track = document.tracks.find((entry) => entry.id === request.trackId);
  const asset = document.assets.find((entry) => entry.id === request.assetId);
  if (!track || !asset) return { reason: '找不到要放的軌道或素材。' };
  if (track.locked === true) return { reason: lockedTrackMessage(document, [track.id]) };
  if (!trackTakesAsset(track.type, asset)) return { reason: DROP_TRACK_REFUSED };
  const placed = placeWholeAsset(document, asset, request, stamp);
  if (!placed.ok) return { reason: placed.message };
  return { clips: placed.clips, clipId: placed.selectedClipId, clipIds: placed.selectedClipIds, endFrame: placed.timelineEndFrame };
}

export interface FinderDropOptions {
  /** The root's current document: it may hold assets the session has not seen yet. */
  readonly currentDocument: () => ProjectDocument;
  /** Whether Command (Ctrl here) is held now; asked while a preview is shown. */
  readonly readCommandKey?: () => Promise<boolean>;
  readonly now?: () => number;
}

export function createTimelineFinderDrop(session: EditorSession, options: FinderDropOptions): TimelineFinderDrop {
  let locate: LocateDrop | null = null;
  let view: FinderDropView = { preview: null, pending: null };
  let commandHeld = false;
  let lastPosition: { readonly x: number; readonly y: number } | null = null;
  let poll: ReturnType<typeof setInterval> | undefined;
  let asking = false;
  const listeners = new Set<() => void>();
  const now = options.now ?? Date.now;

  const publish = (next: FinderDropView) => {
    if (next.preview === view.preview && next.pending === view.pending) return;
    view = next;
    for (const listener of [...listeners]) listener();
  };
  const sameTarget = (a: FinderDropPreview | null, b: FinderDropPreview | null) =>
    a === b || (a !== null && b !== null && a.trackId === b.trackId && a.frame === b.frame && a.editMode === b.editMode);
  const targetAt = (position: { readonly x: number; readonly y: number }) => {
    const found = locate?.(position);
    return found ? { ...found, editMode: dropEditMode(session.view.sourceEditMode, commandHeld) } : undefined;
  };
  const refreshPreview = () => {
    const next = lastPosition ? (targetAt(lastPosition) ?? null) : null;
    if (!sameTarget(next, view.preview)) publish({ ...view, preview: next });
  };
  const askCommandKey = () => {
    if (!options.readCommandKey || asking) return;
    asking = true;
    options
      .readCommandKey()
      .then((held) => {
        if (held === commandHeld) return;
        commandHeld = held;
        refreshPreview();
      })
      .catch(() => undefined)
      .finally(() => (asking = false));
  };
  const stopPolling = () => {
    if (poll !== undefined) clearInterval(poll);
    poll = undefined;
  };

  const placeClip: PlaceClip = (request) => {
    const current = options.currentDocument();
    const document = { ...session.state.document, assets: current.assets };
    const placed = placeAssetClip(document, request, now());
    if ('reason' in placed) return { placed: false, reason: placed.reason };
    const committed = session.timeline.context.commitTimelineClips(placed.clips, placed.clipId, placed.clipIds, { assets: current.assets });
    return committed ? { placed: true, endFrame: placed.endFrame } : { placed: false, reason: session.state.statusMessage || '放不進時間軸。' };
  };

  return {
    placeClip,
    movePlayhead: (frame) => session.transport.handleTimelinePlayheadChange(frame),
    targetAt,
    attachPanel(next) {
      locate = next;
      if (!next) publish({ preview: null, pending: null });
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    view: () => view,
    showPreview(position) {
      lastPosition = position;
      if (!position) {
        stopPolling();
        commandHeld = false;
        publish({ ...view, preview: null });
        return;
      }
      refreshPreview();
      if (view.preview && options.readCommandKey) {
        askCommandKey();
        poll ??= setInterval(askCommandKey, MODIFIER_POLL_MS);
      } else if (!view.preview) stopPolling();
    },
    showPending(pending) {
      publish({ ...view, pending });
    },
  };
}
