// What the editor does with the object library's drops: a text card becomes a title clip (at the
// playhead, or on the track it was let go over), and an object asset released over the program
// preview becomes a clip at the playhead placed where it was let go. Each is one undo step that
// selects the new clip and says what happened.
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { insertObjectAssetClip, withAsset, type CanvasPoint } from '../../../project/ui/objectLibrary/model/objectClip.ts';
import { OBJECT_LIBRARY_ID } from '../../../project/ui/objectLibrary/model/libraryObjects.ts';
import { programViewerPoint } from '../../../project/ui/objectLibrary/programViewerPoint.ts';
import type { CardDropTarget, TextCardInsert } from '../../../project/ui/objectLibrary/components/ObjectLibraryPanel/ObjectLibraryPanel.tsx';
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { addTextClip } from '../editor/textClip.ts';
import { captionTrackFor } from '../styleLibrary/insertLibrarySubtitle.ts';

const INSERT_FAILED = '加入字卡失敗。';

export type TextCardPlacement =
  | { readonly ok: true; readonly project: ProjectDocument; readonly clipId: string; readonly label: string; readonly frame: number }
  | { readonly ok: false; readonly message: string };

/**
 * The project with the card's title clip: its length, its content merged in and its sound asset
 * added; at the target frame on the first free unlocked picture track from the target upward (a
 * new video track above it when none is free), else at the playhead where a title finds room.
 */
export function placeTextCard(document: ProjectDocument, card: TextCardInsert, target: CardDropTarget | undefined, playheadFrame: number, now: Date): TextCardPlacement {
  const frame = Math.max(0, Math.round(target?.frame ?? playheadFrame));
  const length = Math.max(1, Math.round(card.durationFrames));
  let project = card.soundAsset ? withAsset(document, card.soundAsset).project : document;
  let trackId: string | undefined;
  if (target) {
    const chosen = captionTrackFor(project, target.trackId, frame, frame + length, now);
    if (!chosen.ok) return chosen;
    project = chosen.project;
    trackId = chosen.trackId;
  }
  const added = addTextClip(
    project,
    { text: card.text, label: card.label, timelineStartFrame: frame, durationFrames: length, source: 'user', ...(trackId ? { trackId } : {}) },
    now,
  );
  if (!added.ok) return { ok: false, message: added.reason || INSERT_FAILED };
  const clips = added.project.clips.map((clip) => (clip.id === added.clip.id ? { ...clip, ...card.patch, text: clip.text, label: clip.label } : clip));
  return { ok: true, project: { ...added.project, clips }, clipId: added.clip.id, label: added.clip.label, frame };
}

function commit(session: EditorSession, project: ProjectDocument, clipId: string, message: string): void {
  const { context } = session.timeline;
  context.history.pushTimelineSnapshot(context.history.makeTimelineSnapshot(), { trim: true });
  context.replaceDocument(project);
  context.setSelection(clipId, [clipId]);
  session.view.monitorMode = 'timeline';
  context.report('success', shortcutText(message));
}

/** Puts a library text card on the timeline as one undo step; a failure is reported and answers false. */
export function handleInsertTextCard(session: EditorSession, card: TextCardInsert, target?: CardDropTarget): boolean {
  const { context } = session.timeline;
  const made = placeTextCard(session.state.document, card, target, session.state.playheadFrame, new Date(context.now()));
  if (!made.ok) return context.refuse(made.message);
  commit(session, made.project, made.clipId, `已加入字卡「${made.label}」（可 ⌘Z 復原）。`);
  session.transport.handleTimelinePlayheadChange(made.frame);
  return true;
}

/** Puts an object-library asset on the timeline at the playhead, centred on `point` of the canvas when given. */
export function handleDropObjectAssetAtPlayhead(session: EditorSession, asset: Asset, point?: CanvasPoint): boolean {
  const { context } = session.timeline;
  const document = session.state.document;
  const made = insertObjectAssetClip(document, asset, session.state.playheadFrame, canvasSizeForStyleGuide(document.styleGuide), point, new Date(context.now()));
  if ('error' in made) return context.refuse(made.error);
  commit(session, made.project, made.clip.id, `已在播放頭加入「${asset.name}」（可 ⌘Z 復原）。`);
  return true;
}

/** Whether an asset came from the object library. */
function isObjectLibraryAsset(asset: Asset): boolean {
  return asset.libraryId === OBJECT_LIBRARY_ID || isRecord(asset.objectLibrary);
}

/**
 * A drag of source material let go at a window point: when its asset is an object-library asset
 * and the point lies on the program preview, the asset goes in at the playhead (placed at that
 * point, except a sound); answers whether it was taken here.
 */
export function dropObjectOnPreview(session: EditorSession, assetId: string, x: number, y: number, page: Pick<Document, 'querySelector'> = document): boolean {
  const asset = session.state.document.assets.find((entry) => entry.id === assetId);
  if (!asset || !isObjectLibraryAsset(asset)) return false;
  const point = programViewerPoint(x, y, page);
  if (!point) return false;
  handleDropObjectAssetAtPlayhead(session, asset, asset.type === 'audio' ? undefined : point);
  return true;
}
