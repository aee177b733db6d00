// What a style library apply can reach from the editor's selection: the selected text clips, the
// caption group of the primary clip, and every text clip on the primary clip's track.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { captionGroupClipIds, type CaptionGroupProject } from './captionTemplates.ts';

export interface StyleLibraryTargets {
  readonly selection: readonly string[];
  readonly group: readonly string[];
  readonly track: readonly string[];
  readonly trackLabel: string;
}

const isTextClip = (clip: Clip | undefined): clip is Clip => clip !== undefined && typeof clip.text === 'string';

/** The targets for a selection; the primary clip is the one the inspector shows. */
export function styleLibraryTargets(project: CaptionGroupProject, selectedClipIds: readonly string[], primaryClipId: string | null | undefined): StyleLibraryTargets {
  const byId = new Map(project.clips.map((clip) => [clip.id, clip]));
  const selection = [...new Set(selectedClipIds)].filter((id) => isTextClip(byId.get(id)));
  const primary = primaryClipId ? byId.get(primaryClipId) : undefined;
  const group = captionGroupClipIds(project, primary?.id);
  const hasSelection = selection.length > 0 && primary !== undefined;
  const track = hasSelection
    ? project.clips
        .filter((clip) => clip.trackId === primary.trackId && isTextClip(clip))
        .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame)
        .map((clip) => clip.id)
    : [];
  return { selection, group, track, trackLabel: hasSelection ? primary.trackId.toUpperCase() : '' };
}
