// The whole-timeline check a replaced project must pass before it is installed: each clip id once,
// each clip on an existing track with an existing asset, a sound source range, and no two clips of
// one track overlapping.
import { validateClipPlacements } from '../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';

export type TimelineCheck = { readonly valid: true } | { readonly valid: false; readonly reason: string };

export function validateTimeline(document: ProjectDocument): TimelineCheck {
  const trackIds = new Set(document.tracks.map((track) => track.id));
  const assetIds = new Set(document.assets.map((asset) => asset.id));
  const seen = new Set<string>();
  for (const clip of document.clips) {
    if (seen.has(clip.id)) return { valid: false, reason: `duplicate clip id: ${clip.id}` };
    seen.add(clip.id);
    if (!assetIds.has(clip.assetId)) return { valid: false, reason: `asset not found: ${clip.assetId}` };
    if (!trackIds.has(clip.trackId)) return { valid: false, reason: `track not found: ${clip.trackId}` };
    for (const field of ['timelineStartFrame', 'sourceInFrame', 'sourceOutFrame'] as const) {
      if (!Number.isInteger(clip[field])) return { valid: false, reason: `${field} must be an integer` };
    }
    if (clip.timelineStartFrame < 0) return { valid: false, reason: 'timelineStartFrame must be non-negative' };
    if (clip.sourceOutFrame <= clip.sourceInFrame) return { valid: false, reason: 'sourceOutFrame must be greater than sourceInFrame' };
  }
  const placements = validateClipPlacements(document.clips, document.clips);
  return placements.valid ? { valid: true } : { valid: false, reason: placements.reason };
}
