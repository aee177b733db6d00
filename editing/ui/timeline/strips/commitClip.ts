// Stores one changed clip through the timeline's commit step: one undo step, the selection kept,
// refused (with its message) on a locked track.
import type { TimelineEditContext } from '../commands/timelineEditor.ts';
import type { Clip } from '../ops/types.ts';

export function commitClipChange(context: TimelineEditContext, clip: Clip): boolean {
  const { document, selectedClipId, selectedClipIds } = context.state;
  const index = document.clips.findIndex((existing) => existing.id === clip.id);
  if (index < 0 || document.clips[index] === clip) return false;
  const clips = document.clips.slice();
  clips[index] = clip;
  return context.commitTimelineClips(clips, selectedClipId, selectedClipIds);
}
