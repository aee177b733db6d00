// What a trim drag tells the trim monitor: the headline over its two frames, the gap a ripple leaves
// (the clips either side still count as neighbours across it), and the clip it shows (the picture of
// a linked pair rather than its sound). Pure.
import type { Clip } from '../ops/types.ts';
import { linkedClipIds } from '../ops/index.ts';

const IDEOGRAPHIC_SPACE = '\u3000';

/** "修剪開頭" or "修剪結尾", then "：" and the readout lines when there are any. */
export function trimHeadline(base: string, lines: readonly string[]): string {
  return lines.length > 0 ? `${base}：${lines.join(IDEOGRAPHIC_SPACE)}` : base;
}

/** A roll: "滾動剪接點", the readout's second line when it has one, and "（總長不變）". */
export function rollHeadline(lines: readonly string[]): string {
  return `滾動剪接點${lines[1] ? `：${lines[1]}` : ''}（總長不變）`;
}

/** The longest gap a ripple's ghosts show, 0 without any. */
export function longestGap(ghosts: readonly { readonly startFrame: number; readonly endFrame: number }[]): number {
  return ghosts.reduce((longest, ghost) => Math.max(longest, ghost.endFrame - ghost.startFrame), 0);
}

/** The clip the monitor shows for a dragged clip: a sound clip's linked picture when it has one. */
export function monitorClipId(clips: readonly Clip[], tracks: readonly { readonly id: string; readonly type: string }[], clipId: string): string {
  const typeOf = (id: string | undefined) => tracks.find((track) => track.id === id)?.type;
  const clip = clips.find((entry) => entry.id === clipId);
  if (!clip || typeOf(clip.trackId) !== 'audio') return clipId;
  const picture = linkedClipIds(clips, clipId)
    .map((id) => clips.find((entry) => entry.id === id))
    .find((partner) => partner !== undefined && partner.id !== clipId && typeOf(partner.trackId) === 'video');
  return picture?.id ?? clipId;
}
