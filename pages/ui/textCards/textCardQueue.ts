// The order in which cards are offered to the render service's cache: what is under the playhead
// first, then clips with a transition (their cards are needed to draw the transition), then the
// rest, each by distance from the playhead; clips behind the playhead count twice as far.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipTimelineFrames } from '../../../project/ui/model/clipTiming.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { textCardEligibility, type TextCardProject } from './textCardEligibility.ts';
import { textCardKey, textCardSize, type FontAvailable, type TextCardKey } from './textCardKey.ts';

/** One card offered for rendering. */
export interface TextCardCacheItem {
  readonly clipId: string;
  readonly key: TextCardKey;
  /** The card size. */
  readonly width: number;
  readonly height: number;
  /** The canvas size. */
  readonly fullWidth: number;
  readonly fullHeight: number;
  readonly frames: number;
}

const GROUP_SPAN = 1e9;

function hasTransition(clip: Clip): boolean {
  return isRecord(clip.transition) || isRecord(clip.transitionOut);
}

function distance(clip: Clip, frames: number, playhead: number): number {
  const start = clip.timelineStartFrame;
  const end = start + frames;
  if (start <= playhead && playhead < end) return 0;
  if (start >= playhead) return start - playhead;
  return 2 * (playhead - end) + 1;
}

export function textCardQueue(project: TextCardProject, playhead: number, fontAvailable?: FontAvailable): readonly TextCardCacheItem[] {
  const size = textCardSize(project);
  const ranked: { readonly rank: number; readonly item: TextCardCacheItem }[] = [];
  for (const clip of project.clips) {
    if (textCardEligibility(project, clip) !== undefined) continue;
    const frames = clipTimelineFrames(clip);
    const away = distance(clip, frames, playhead);
    const rank = away === 0 ? 0 : (hasTransition(clip) ? 1 : 2) * GROUP_SPAN + away;
    ranked.push({
      rank,
      item: {
        clipId: clip.id,
        key: textCardKey(project, clip, fontAvailable),
        width: size.width,
        height: size.height,
        fullWidth: size.canvas.width,
        fullHeight: size.canvas.height,
        frames,
      },
    });
  }
  // Array sorting is stable: clips of equal rank keep their project order.
  return ranked.sort((a, b) => a.rank - b.rank).map((entry) => entry.item);
}
