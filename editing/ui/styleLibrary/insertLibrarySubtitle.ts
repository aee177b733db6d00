// A style library card dropped on the timeline: a new three-second caption there with the entry put
// on it whole, on the first free unlocked picture or text track from the drop track upward (or a new
// video track above it), as one undo step that selects it and moves the playhead to it.
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import { clipEndFrame } from '../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { addTrack } from '../../../project/ui/model/tracks.ts';
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import { applyStyleLibraryItem, styleLibrarySampleText } from '../../../pages/ui/styleLibrary/applyStyleLibraryItem.ts';
import type { StyleLibraryItem } from '../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { addTextClip } from '../editor/textClip.ts';
import type { LibraryDropTarget } from './drag/timelineDropTarget.ts';

export const DROP_ON_OPEN_TRACK = '請放到未鎖定的字幕軌或影片軌。';
export const NO_TRACK_ABOVE = '上方沒有可用的字幕軌，請拖到其他空位。';
const CANNOT_INSERT = '這個樣式無法加入時間軸。';
const INSERT_FAILED = '加入字卡失敗。';

export type LibraryInsert =
  | { readonly ok: true; readonly project: ProjectDocument; readonly clipId: string; readonly label: string; readonly frame: number }
  | { readonly ok: false; readonly message: string };

/** The words a new caption of the entry reads: the pack's sample, else the entry's sample, else its name. */
export function librarySubtitleText(item: StyleLibraryItem): string {
  const sample = item.source === 'pack' ? item.pack.preview.sampleText.trim() : styleLibrarySampleText(item);
  return sample !== '' ? sample : item.name;
}

const isFreeOver = (document: ProjectDocument, trackId: string, start: number, end: number) =>
  document.clips.every((clip) => clip.trackId !== trackId || clip.timelineStartFrame >= end || clipEndFrame(clip) <= start);

/**
 * The track a caption over [start, end) goes on for a drop on `trackId`: the first unlocked track that
 * is not a sound track and is free over the span, from the drop track upward in display order; else a
 * new video track added above the drop track.
 */
export function captionTrackFor(
  document: ProjectDocument,
  trackId: string,
  start: number,
  end: number,
  now: Date,
): { readonly ok: true; readonly project: ProjectDocument; readonly trackId: string } | { readonly ok: false; readonly message: string } {
  const index = document.tracks.findIndex((track) => track.id === trackId);
  const dropped = document.tracks[index];
  if (!dropped || dropped.type === 'audio' || dropped.locked === true) return { ok: false, message: DROP_ON_OPEN_TRACK };
  for (let at = index; at >= 0; at -= 1) {
    const track = document.tracks[at]!;
    if (track.type !== 'audio' && track.locked !== true && isFreeOver(document, track.id, start, end)) return { ok: true, project: document, trackId: track.id };
  }
  const added = addTrack(document, 'video', trackId, now);
  return added.ok ? { ok: true, project: added.project, trackId: added.track.id } : { ok: false, message: NO_TRACK_ABOVE };
}

/** The project with the entry's new caption at the target (else at the playhead), or why not. */
export function insertLibrarySubtitle(
  document: ProjectDocument,
  item: StyleLibraryItem,
  target: LibraryDropTarget | undefined,
  playheadFrame: number,
  now: Date,
): LibraryInsert {
  const fps = document.fps > 0 ? document.fps : 30;
  const length = Math.max(1, Math.round(fps * 3));
  const frame = Math.max(0, Math.round(target?.frame ?? playheadFrame));
  let project = document;
  let trackId: string | undefined;
  if (target) {
    const chosen = captionTrackFor(document, target.trackId, frame, frame + length, now);
    if (!chosen.ok) return chosen;
    project = chosen.project;
    trackId = chosen.trackId;
  }
  const added = addTextClip(
    project,
    { text: librarySubtitleText(item), timelineStartFrame: frame, durationFrames: length, source: 'user', ...(trackId ? { trackId } : {}) },
    now,
  );
  if (!added.ok) return { ok: false, message: added.reason || INSERT_FAILED };
  const styled = applyStyleLibraryItem(item, added.project.clips, [added.clip.id], { kind: 'whole' }, { canvasSize: canvasSizeForStyleGuide(document.styleGuide), fps });
  if (styled.changedClipIds.length === 0) return { ok: false, message: styled.warnings?.[0] ?? CANNOT_INSERT };
  return { ok: true, project: { ...added.project, clips: styled.nextClips }, clipId: added.clip.id, label: added.clip.label, frame };
}

/**
 * Makes the entry's caption at the target as one undo step: it is selected, the playhead moves to
 * its start and the status line says so. A failure is reported and answers false.
 */
export function handleInsertLibrarySubtitle(session: EditorSession, item: StyleLibraryItem, target?: LibraryDropTarget): boolean {
  const { context } = session.timeline;
  const made = insertLibrarySubtitle(session.state.document, item, target, session.state.playheadFrame, new Date(context.now()));
  if (!made.ok) return context.refuse(made.message);
  context.history.pushTimelineSnapshot(context.history.makeTimelineSnapshot(), { trim: true });
  context.replaceDocument(made.project);
  context.setSelection(made.clipId, [made.clipId]);
  session.view.monitorMode = 'timeline';
  session.transport.handleTimelinePlayheadChange(made.frame);
  context.report('success', shortcutText(`已加入字卡「${made.label}」（可 ⌘Z 復原）。`));
  return true;
}
