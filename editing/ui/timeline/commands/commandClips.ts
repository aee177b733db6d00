// Which clips a command acts on: the given ids, the selection, the single selected clip, or the clips
// under the playhead; and the messages commands share.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipsAtFrame, existingClipIds, linkedClipIdsOfMany } from '../ops/index.ts';
import type { TimelineEditorState } from './timelineEditor.ts';

/** A failure worded for the status line, thrown by the shared clip edits and caught by the commands. */
export class CommandRefusal extends Error {}

/** The selected clips that exist, else the single selected clip when it exists; possibly none. */
export function selectedClipIdsOf(state: TimelineEditorState): readonly string[] {
  const project = state.document;
  const selected = existingClipIds(project, state.selectedClipIds);
  if (selected.length > 0) return selected;
  return existingClipIds(project, state.selectedClipId === '' ? [] : [state.selectedClipId]);
}

/**
 * The clips a command names: the given ids that exist (none left: "找不到指定的 clips。"); else the
 * selection; else the single selected clip ("沒有選取 clip。" without one).
 */
export function resolveCommandClipIds(state: TimelineEditorState, clipIds?: readonly string[]): readonly string[] {
  if (clipIds && clipIds.length > 0) {
    const existing = existingClipIds(state.document, clipIds);
    if (existing.length === 0) throw new CommandRefusal('找不到指定的 clips。');
    return existing;
  }
  const selected = selectedClipIdsOf(state);
  if (selected.length === 0) throw new CommandRefusal('沒有選取 clip。');
  return selected;
}

/** The clips under the frame on the listed tracks (all when none), with their link partners. */
export function getBladeClipIdsAtFrame(project: { readonly clips: readonly Clip[] }, frame: number, trackIds?: readonly string[]): readonly string[] {
  const under = clipsAtFrame(project, frame, trackIds).map((clip) => clip.id);
  return linkedClipIdsOfMany(project, under);
}

/** Track ids of the listed clips, each once. */
export function trackIdsOf(clips: readonly Clip[], clipIds: readonly string[]): readonly string[] {
  const ids = new Set(clipIds);
  return [...new Set(clips.filter((clip) => ids.has(clip.id)).map((clip) => clip.trackId))];
}

/** The playhead or a given frame as a whole frame ≥ 0. */
export function commandFrame(frame: number | undefined, playhead: number): number {
  const value = frame ?? playhead;
  return Math.max(0, Number.isFinite(value) ? Math.round(value) : 0);
}

/** Runs a command body and shows a thrown refusal in the status line; other errors are not ours to hide. */
export function catchRefusal<T>(report: (message: string) => void, body: () => T): T | undefined {
  try {
    return body();
  } catch (error) {
    if (error instanceof CommandRefusal) {
      report(error.message);
      return undefined;
    }
    throw error;
  }
}
