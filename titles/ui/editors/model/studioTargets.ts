// The clips one Text Studio edit goes to: the studio opened on a clip that is part of a selection of
// titles edits them as a batch, and an edit of the main text reaches every clip of that batch.
import { isTitleClip, type Clip } from '../../../../project/ui/model/clip.ts';

/** The clips Text Studio edits together when it opens on a clip. */
export function studioBatchClipIds(clips: readonly Clip[], clipId: string, selectedIds: readonly string[]): readonly string[] {
  if (!selectedIds.includes(clipId)) return [clipId];
  const selected = new Set(selectedIds);
  const batch = clips.filter((clip) => selected.has(clip.id) && isTitleClip(clip)).map((clip) => clip.id);
  return batch.length > 1 ? batch : [clipId];
}

/** The clips one edit goes to: the whole batch for an edit of the main text, else the clip alone. */
export function studioEditTargets(clipId: string, nodeKind: string, batchIds: readonly string[]): readonly string[] {
  return nodeKind === 'main' && batchIds.length > 1 ? batchIds : [clipId];
}
