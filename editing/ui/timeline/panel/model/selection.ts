// Selection on the timeline panel: a track's clips, toggling linked pairs, the link action a clip
// offers, edit points, gaps of the main video row, which clips are drawn, and marquee clicks. Pure.
import { clipEndFrame, clipTimelineFrames } from '../../../../../project/ui/model/clipTiming.ts';
import { findTrackGapAt, linkedClipIds, type TrackGap } from '../../ops/index.ts';
import type { Clip } from '../../ops/types.ts';
import type { FrameWindow } from './geometry.ts';

const KNOWN_TRACKS = new Set(['v1', 'v2', 'v3', 'v4', 'v5', 'v6', 'a1', 'a2', 'a3', 'a4']);

function inDocumentOrder(clips: readonly Clip[], ids: ReadonlySet<string>): string[] {
  return clips.filter((clip) => ids.has(clip.id)).map((clip) => clip.id);
}

export function selectTrackClips(clips: readonly Clip[], trackId: string, selectedClipIds: readonly string[], additive: boolean): string[] {
  const trackIds = clips.filter((clip) => clip.trackId === trackId).map((clip) => clip.id);
  if (!additive) return trackIds;
  const existing = new Set(clips.map((clip) => clip.id));
  return [...new Set([...selectedClipIds.filter((id) => existing.has(id)), ...trackIds])];
}

export function toggleLinkedSelection(clips: readonly Clip[], clip: Clip, selectedClipIds: readonly string[], mode: 'toggle' | 'add'): string[] {
  const existing = new Set(clips.map((candidate) => candidate.id));
  const group = [clip.id, ...linkedClipIds(clips, clip.id)].filter((id) => existing.has(id));
  const selected = new Set(selectedClipIds.filter((id) => existing.has(id)));
  const allSelected = group.every((id) => selected.has(id));
  for (const id of group) {
    if (mode === 'toggle' && allSelected) selected.delete(id);
    else selected.add(id);
  }
  return inDocumentOrder(clips, selected);
}

export interface LinkAction {
  readonly type: 'link' | 'unlink';
  readonly clipIds: readonly string[];
  readonly enabled: boolean;
}

export function linkActionFor(clips: readonly Clip[], clip: Clip, selectedClipIds: readonly string[]): LinkAction {
  const group = [...new Set([clip.id, ...linkedClipIds(clips, clip.id)])];
  if (group.length > 1) return { type: 'unlink', clipIds: group, enabled: true };
  const existing = new Set(clips.map((candidate) => candidate.id));
  const ids = selectedClipIds.includes(clip.id) ? selectedClipIds.filter((id) => existing.has(id)) : [clip.id];
  const trackOf = new Map(clips.map((candidate) => [candidate.id, candidate.trackId]));
  const onVideo = ids.some((id) => trackOf.get(id)?.startsWith('v'));
  const onAudio = ids.some((id) => trackOf.get(id)?.startsWith('a'));
  return { type: 'link', clipIds: ids, enabled: ids.length > 1 && onVideo && onAudio };
}

export interface RollNudgeKey {
  readonly key: string;
  readonly shiftKey?: boolean;
  readonly altKey?: boolean;
  readonly ctrlKey?: boolean;
  readonly metaKey?: boolean;
  readonly frameValue: number;
  readonly trackIdValue: string;
}

export function rollNudgeFromKey(event: RollNudgeKey): { frame: number; frameDelta: number; trackId: string } | null {
  if (event.altKey || event.ctrlKey || event.metaKey) return null;
  if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return null;
  if (!KNOWN_TRACKS.has(event.trackIdValue) || !Number.isFinite(event.frameValue)) return null;
  const step = (event.key === 'ArrowLeft' ? -1 : 1) * (event.shiftKey ? 10 : 1);
  return { frame: Math.max(0, Math.round(event.frameValue)), frameDelta: step, trackId: event.trackIdValue };
}

export type GapOrTrack = { readonly type: 'gap'; readonly selection: TrackGap } | { readonly type: 'track'; readonly trackId: string };

export function gapOrTrackAt(clips: readonly Clip[], trackId: string, frame: number): GapOrTrack {
  const gap = findTrackGapAt(clips, trackId, frame);
  return gap ? { type: 'gap', selection: gap } : { type: 'track', trackId };
}

export interface EditPoint {
  readonly frame: number;
  readonly key: string;
  readonly leftClipId: string;
  readonly rightClipId: string;
}

/** Pairs of a track's clips, in start order, where one ends exactly where the next begins. */
export function trackEditPoints(trackClips: readonly Clip[]): EditPoint[] {
  const sorted = [...trackClips].sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
  const points: EditPoint[] = [];
  for (let i = 1; i < sorted.length; i += 1) {
    const left = sorted[i - 1];
    const right = sorted[i];
    if (clipEndFrame(left) === right.timelineStartFrame) {
      points.push({ frame: right.timelineStartFrame, key: `${left.id}:${right.id}`, leftClipId: left.id, rightClipId: right.id });
    }
  }
  return points;
}

function hasText(clip: Clip): boolean {
  return typeof clip.text === 'string' && clip.text.trim() !== '';
}

/** The video track with the lowest number that holds a clip without text; v1 when none does. */
export function mainVideoTrackId(clips: readonly Clip[]): string {
  let best: { id: string; number: number } | undefined;
  for (const clip of clips) {
    if (!clip.trackId.startsWith('v') || hasText(clip)) continue;
    const number = Number(clip.trackId.replace(/\D/g, ''));
    if (best === undefined || number < best.number) best = { id: clip.trackId, number };
  }
  return best?.id ?? 'v1';
}

/** Empty stretches of a row before and between its clips. */
export function rowGaps(rowClips: readonly Clip[]): { startFrame: number; endFrame: number }[] {
  const sorted = [...rowClips].sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
  const gaps: { startFrame: number; endFrame: number }[] = [];
  let runningEnd = 0;
  for (const clip of sorted) {
    if (clip.timelineStartFrame > runningEnd) gaps.push({ startFrame: runningEnd, endFrame: clip.timelineStartFrame });
    runningEnd = Math.max(runningEnd, clip.timelineStartFrame + clipTimelineFrames(clip));
  }
  return gaps;
}

/** The clips of a track drawn in a window: those overlapping it, plus every selected clip. */
export function drawnTrackClips(trackClips: readonly Clip[], window: FrameWindow, selectedIds: ReadonlySet<string>): Clip[] {
  return trackClips.filter(
    (clip) => selectedIds.has(clip.id) || (clip.timelineStartFrame <= window.end && clip.timelineStartFrame + clipTimelineFrames(clip) >= window.start),
  );
}

/** Clips grouped by track id, in document order. */
export function clipsByTrackId(clips: readonly Clip[]): ReadonlyMap<string, readonly Clip[]> {
  const groups = new Map<string, Clip[]>();
  for (const clip of clips) {
    const group = groups.get(clip.trackId);
    if (group) group.push(clip);
    else groups.set(clip.trackId, [clip]);
  }
  return groups;
}

export const MARQUEE_CLICK_PX = 6;

export interface MarqueeRect {
  readonly originClientX: number;
  readonly originClientY: number;
  readonly currentClientX: number;
  readonly currentClientY: number;
}

/** A rectangle smaller than 6 px in both width and height is a click. */
export function marqueeIsClick(marquee: MarqueeRect): boolean {
  return Math.abs(marquee.currentClientX - marquee.originClientX) < MARQUEE_CLICK_PX && Math.abs(marquee.currentClientY - marquee.originClientY) < MARQUEE_CLICK_PX;
}

export interface ScreenRect {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

export function marqueeScreenRect(marquee: MarqueeRect): ScreenRect {
  return {
    left: Math.min(marquee.originClientX, marquee.currentClientX),
    right: Math.max(marquee.originClientX, marquee.currentClientX),
    top: Math.min(marquee.originClientY, marquee.currentClientY),
    bottom: Math.max(marquee.originClientY, marquee.currentClientY),
  };
}

/** Strict overlap: touching edges do not count. */
export function rectsOverlap(a: ScreenRect, b: ScreenRect): boolean {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
