// Highlight shorts: the stretches of the timeline marked with green start and end markers, and the
// short made of only those stretches.
import { sequenceEndFrame } from '../../model/clipTiming.ts';
import type { ProjectDocument } from '../../model/document.ts';
import { isRecord } from '../../model/records.ts';
import { changeProjectAspect } from '../../model/reframe.ts';
import { mergeFrameRanges, rippleDeleteRanges } from '../../../../editing/ui/timeline/ops/ranges.ts';
import type { FrameRange } from '../../../../editing/ui/timeline/ops/types.ts';

interface MarkerFields {
  readonly frame: number;
  readonly label: string;
  readonly color: unknown;
}

function markerFields(value: unknown): MarkerFields | undefined {
  if (!isRecord(value) || typeof value.frame !== 'number' || !Number.isFinite(value.frame)) return undefined;
  return { frame: value.frame, label: typeof value.label === 'string' ? value.label : '', color: value.color };
}

const opens = (marker: MarkerFields): boolean => marker.color === 'green' && marker.label.includes('開始');
const closes = (marker: MarkerFields): boolean => marker.color === 'green' && marker.label.includes('結束');

/**
 * The highlight ranges of a marker list, by frame: a green "開始" marker opens a range (replacing one
 * still open; a label with both words counts as a start), and a green "結束" marker closes the open
 * one when it lies later, using it up either way. Markers that match nothing are ignored.
 */
export function highlightRangesFromMarkers(markers: readonly unknown[]): readonly FrameRange[] {
  const sorted = markers.map(markerFields).filter((marker): marker is MarkerFields => marker !== undefined);
  sorted.sort((a, b) => a.frame - b.frame);
  const ranges: FrameRange[] = [];
  let start: number | undefined;
  for (const marker of sorted) {
    if (opens(marker)) start = marker.frame;
    else if (closes(marker)) {
      if (start !== undefined && marker.frame > start) ranges.push({ startFrame: start, endFrame: marker.frame });
      start = undefined;
    }
  }
  return ranges;
}

/** Frames the ranges hold together. */
export function totalRangeFrames(ranges: readonly FrameRange[]): number {
  return ranges.reduce((sum, range) => sum + (range.endFrame - range.startFrame), 0);
}

/** The stretches of [0, end) that no range covers. */
function stretchesOutside(ranges: readonly FrameRange[], end: number): readonly FrameRange[] {
  const outside: FrameRange[] = [];
  let cursor = 0;
  for (const range of mergeFrameRanges(ranges)) {
    if (range.startFrame >= end) break;
    if (range.startFrame > cursor) outside.push({ startFrame: cursor, endFrame: range.startFrame });
    cursor = Math.max(cursor, range.endFrame);
  }
  if (cursor < end) outside.push({ startFrame: cursor, endFrame: end });
  return outside;
}

/**
 * The short made of the ranges: everything outside them, up to the timeline's end, is ripple-deleted
 * on all tracks, the markers go, and the project is turned to the preset unless it already has it.
 */
export function buildHighlightProject<D extends ProjectDocument>(project: D, ranges: readonly FrameRange[], presetId: '9:16' | '16:9' | '1:1' = '9:16'): D {
  const cuts = stretchesOutside(ranges, sequenceEndFrame(project.clips));
  const clips = cuts.length > 0 ? rippleDeleteRanges(project.clips, cuts).clips : project.clips;
  const short = { ...project, clips, markers: [] };
  return project.styleGuide.aspectRatio === presetId ? short : changeProjectAspect(short, presetId);
}
