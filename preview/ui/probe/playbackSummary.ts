// The summary of one playback run that the page reports to the diagnostics channel: how evenly the
// frames came, what the panels spent rendering, and how much the page held.
import type { RegionTiming } from './renderTiming.ts';

export interface RegionSummary {
  readonly commits: number;
  readonly avgMs: number;
  readonly maxMs: number;
  readonly totalMs: number;
}

export interface DomNodeCounts {
  readonly monitor: number;
  readonly timeline: number;
  readonly inspector: number;
  readonly total: number;
}

export interface PlaybackSummary {
  readonly durationMs: number;
  readonly frames: number;
  readonly fps: number;
  readonly p50Ms: number;
  readonly p95Ms: number;
  readonly maxMs: number;
  readonly over50Ms: number;
  readonly regions: { readonly [region: string]: RegionSummary };
  readonly textCardVideosMax: number;
  readonly textCardSamples: number;
  readonly domNodes: DomNodeCounts;
}

export interface PlaybackRun {
  readonly durationMs: number;
  /** Milliseconds between consecutive animation frames. */
  readonly intervals: readonly number[];
  readonly regions: { readonly [region: string]: RegionTiming };
  readonly textCardVideosMax: number;
  readonly textCardSamples: number;
  readonly domNodes: DomNodeCounts;
}

function tenth(value: number): number {
  return Math.round(value * 10) / 10;
}

/** The sorted interval at index min(n − 1, floor(n·q)); 0 without intervals. */
function quantile(sorted: readonly number[], q: number): number {
  if (sorted.length === 0) return 0;
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
}

export function summarizePlayback(run: PlaybackRun): PlaybackSummary {
  const durationMs = Math.round(run.durationMs);
  const sorted = [...run.intervals].sort((a, b) => a - b);
  const frames = sorted.length;
  const regions: Record<string, RegionSummary> = {};
  for (const [region, timing] of Object.entries(run.regions)) {
    regions[region] = {
      commits: timing.commits,
      avgMs: tenth(timing.totalMs / Math.max(1, timing.commits)),
      maxMs: tenth(timing.maxMs),
      totalMs: Math.round(timing.totalMs),
    };
  }
  return {
    durationMs,
    frames,
    fps: durationMs > 0 ? tenth(frames / (durationMs / 1000)) : 0,
    p50Ms: tenth(quantile(sorted, 0.5)),
    p95Ms: tenth(quantile(sorted, 0.95)),
    maxMs: frames === 0 ? 0 : tenth(sorted[frames - 1]),
    over50Ms: sorted.filter((interval) => interval > 50).length,
    regions,
    textCardVideosMax: run.textCardVideosMax,
    textCardSamples: run.textCardSamples,
    domNodes: run.domNodes,
  };
}

/** Ready cached text-card videos in the page. */
export function countReadyTextCardVideos(root: ParentNode): number {
  return root.querySelectorAll('.text-card-cache-video[data-ready="1"]').length;
}

/** Elements inside the first monitor, timeline and inspector panel, and in the whole document. */
export function countDomNodes(document: Document): DomNodeCounts {
  const inside = (selector: string): number => document.querySelector(selector)?.getElementsByTagName('*').length ?? 0;
  return {
    monitor: inside('.program-monitor'),
    timeline: inside('.timeline-panel'),
    inspector: inside('.inspector-panel'),
    total: document.getElementsByTagName('*').length,
  };
}
