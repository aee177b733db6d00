import { linkedClipIds } from '../../../editing/ui/timeline/ops';
import type { Clip } from '../../../project/ui/model/clip';

export interface ClipSelection {
  readonly primaryId: string | null;
  readonly ids: readonly string[];
}

export const EMPTY_SELECTION: ClipSelection = { primaryId: null, ids: [] };

// After the clip list or the selection changes: drop ids that are gone, keep the primary when it is
// still there (else the first kept id), and order the selection primary, its linked clips, the rest.
export function repairSelection(clips: readonly Clip[], selection: ClipSelection): ClipSelection {
  const existing = new Set(clips.map((clip) => clip.id));
  const kept = selection.ids.filter((id) => existing.has(id));
  const primaryId = selection.primaryId !== null && existing.has(selection.primaryId) ? selection.primaryId : (kept[0] ?? null);
  if (primaryId === null) {
    return selection.primaryId === null && selection.ids.length === 0 ? selection : EMPTY_SELECTION;
  }
  const ids = [...new Set([primaryId, ...linkedClipIds(clips, primaryId), ...kept])];
  const unchanged = primaryId === selection.primaryId && ids.length === selection.ids.length && ids.every((id, i) => id === selection.ids[i]);
  return unchanged ? selection : { primaryId, ids };
}
