// The trim monitor feed: the two frames either side of the edit a drag is changing, published by the
// timeline panel and read by the trim monitor. Pure apart from the subscribers it calls.
import type { Clip } from '../../../../project/ui/model/clip.ts';

export interface TrimMonitorSide {
  readonly clipId: string;
  readonly assetId: string;
  readonly label: string;
  readonly sourceFrame: number;
  readonly timelineFrame: number;
  readonly changing: boolean;
  readonly caption: string;
}

export interface TrimMonitorState {
  readonly headline: string;
  readonly left: TrimMonitorSide | null;
  readonly right: TrimMonitorSide | null;
}

export type TrimMonitorMode = 'start' | 'end' | 'slip' | 'slide';

function speedOf(clip: Clip): number {
  return typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
}

function endOf(clip: Clip): number {
  return clip.timelineStartFrame + Math.round((clip.sourceOutFrame - clip.sourceInFrame) / speedOf(clip));
}

function side(clip: Clip, which: 'first' | 'last', changing: boolean, caption: string): TrimMonitorSide {
  const first = which === 'first';
  return {
    clipId: clip.id,
    assetId: clip.assetId,
    label: clip.label,
    sourceFrame: first ? clip.sourceInFrame : Math.max(clip.sourceInFrame, clip.sourceOutFrame - 1),
    timelineFrame: first ? clip.timelineStartFrame : Math.max(clip.timelineStartFrame, endOf(clip) - 1),
    changing,
    caption,
  };
}

export function trimMonitorState(clips: readonly Clip[], clipId: string, mode: TrimMonitorMode, headline: string, gapAllowance = 0): TrimMonitorState | null {
  const clip = clips.find((candidate) => candidate.id === clipId);
  if (!clip) return null;
  const start = clip.timelineStartFrame;
  const end = endOf(clip);
  let previous: Clip | undefined;
  let next: Clip | undefined;
  for (const other of clips) {
    if (other.id === clip.id || other.trackId !== clip.trackId) continue;
    const before = start - endOf(other);
    if (before >= 0 && before <= gapAllowance && (!previous || endOf(other) > endOf(previous))) previous = other;
    const after = other.timelineStartFrame - end;
    if (after >= 0 && after <= gapAllowance && (!next || other.timelineStartFrame < next.timelineStartFrame)) next = other;
  }
  switch (mode) {
    case 'end':
      return { headline, left: side(clip, 'last', true, '出點（這段最後一格）'), right: next ? side(next, 'first', false, '下一段第一格') : null };
    case 'start':
      return { headline, left: previous ? side(previous, 'last', false, '上一段最後一格') : null, right: side(clip, 'first', true, '入點（這段第一格）') };
    case 'slip':
      return { headline, left: side(clip, 'first', true, '這段第一格'), right: side(clip, 'last', true, '這段最後一格') };
    default:
      return {
        headline,
        left: previous ? side(previous, 'last', true, '上一段最後一格') : null,
        right: next ? side(next, 'first', true, '下一段第一格') : null,
      };
  }
}

function sideKey(value: TrimMonitorSide | null): string {
  return value ? `${value.clipId}:${value.sourceFrame}:${value.timelineFrame}` : '-';
}

export function sameTrimMonitorState(a: TrimMonitorState | null, b: TrimMonitorState | null): boolean {
  if (a === null || b === null) return a === b;
  return a.headline === b.headline && sideKey(a.left) === sideKey(b.left) && sideKey(a.right) === sideKey(b.right);
}

export interface TrimMonitorFeed {
  get(): TrimMonitorState | null;
  set(value: TrimMonitorState | null): void;
  subscribe(listener: (value: TrimMonitorState | null) => void): () => void;
}

export function createTrimMonitorFeed(): TrimMonitorFeed {
  let current: TrimMonitorState | null = null;
  const listeners = new Set<(value: TrimMonitorState | null) => void>();
  return {
    get: () => current,
    set(value) {
      if (sameTrimMonitorState(current, value)) return;
      current = value;
      for (const listener of [...listeners]) listener(value);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The page's one feed, which the timeline panel writes and the trim monitor reads. */
export const trimMonitorFeed = createTrimMonitorFeed();
