// Times ripple delete and split on a large generated timeline. Bundled for Node by the run script;
// uses nothing but the language and `performance`.
import { clipEndFrame } from '../../project/ui/model/clipTiming.ts';
import { generateTimeline } from '../../editing/ui/timeline/ops/fixtures.ts';
import { rippleDeleteRange, splitClipsAtFrame, type EditResult } from '../../editing/ui/timeline/ops/index.ts';
import type { Clip } from '../../editing/ui/timeline/ops/types.ts';

export interface Timing {
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
}

export interface TimelineBenchOptions {
  readonly clipCount: number;
  readonly seed: number;
  readonly warmUpRuns: number;
  readonly runs: number;
}

export interface TimelineBenchRow {
  readonly name: string;
  readonly timing: Timing;
  /** Clips whose record the operation replaced or added. */
  readonly changedClips: number;
}

export interface TimelineBenchResult {
  readonly clipCount: number;
  readonly rows: readonly TimelineBenchRow[];
  readonly problems: readonly string[];
}

function median(sorted: readonly number[]): number {
  const middle = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function measure<T>(options: TimelineBenchOptions, work: () => T): { timing: Timing; output: T } {
  const times: number[] = [];
  let output = work();
  for (let i = 0; i < options.warmUpRuns + options.runs; ++i) {
    const start = performance.now();
    output = work();
    const elapsed = performance.now() - start;
    if (i >= options.warmUpRuns) times.push(elapsed);
  }
  times.sort((a, b) => a - b);
  return { timing: { medianMs: median(times), minMs: times[0], maxMs: times[times.length - 1] }, output };
}

export function runTimelineBench(options: TimelineBenchOptions): TimelineBenchResult {
  const { clips } = generateTimeline(options.seed, options.clipCount);
  const problems: string[] = [];
  const pictures = clips.filter((clip) => clip.trackId === 'v1' && clipEndFrame(clip) - clip.timelineStartFrame >= 4);
  const cutIn = (clip: Clip) => clip.timelineStartFrame + Math.floor((clipEndFrame(clip) - clip.timelineStartFrame) / 2);
  // A range cut inside a clip at another speed may leave a piece one frame longer by rounding, which
  // the engine refuses; the benchmark times edits that go through, starting from the given position.
  const usable = (from: number, edit: (clip: Clip) => EditResult): Clip => {
    for (let index = from; index < pictures.length; index += 1) if (edit(pictures[index]).changed) return pictures[index];
    throw new Error('no clip takes the edit');
  };
  const rippleV1 = (clip: Clip) => rippleDeleteRange(clips, cutIn(clip), cutIn(clip) + 40, ['v1']);
  const rippleAll = (clip: Clip) => rippleDeleteRange(clips, cutIn(clip), cutIn(clip) + 40);
  const partners = (clip: Clip) =>
    typeof clip.linkGroupId === 'string' ? clips.filter((other) => other.linkGroupId === clip.linkGroupId).map((other) => other.id) : [clip.id];
  const split = (clip: Clip) => splitClipsAtFrame(clips, partners(clip), cutIn(clip), () => 'clip_bench');
  const middle = Math.floor(pictures.length / 2);
  const early = Math.floor(pictures.length * 0.05);
  const cases: [string, () => EditResult][] = [
    [
      'ripple delete, v1 mid-timeline (linked sound follows)',
      (
        (clip) => () =>
          rippleV1(clip)
      )(usable(middle, rippleV1)),
    ],
    [
      'ripple delete, all tracks near the start (every later clip moves)',
      (
        (clip) => () =>
          rippleAll(clip)
      )(usable(early, rippleAll)),
    ],
    [
      'split, linked pair mid-timeline',
      (
        (clip) => () =>
          split(clip)
      )(usable(middle, split)),
    ],
    [
      'split, linked pair near the start',
      (
        (clip) => () =>
          split(clip)
      )(usable(early, split)),
    ],
  ];
  const rows: TimelineBenchRow[] = [];
  for (const [name, run] of cases) {
    const { timing, output } = measure(options, run);
    if (!output.changed) problems.push(`${name}: refused (${output.reason ?? 'no reason'})`);
    const before = new Set(clips);
    rows.push({ name, timing, changedClips: output.clips.filter((clip) => !before.has(clip)).length });
  }
  const copy = measure(options, () => clips.map((clip) => ({ ...clip })));
  rows.push({ name: 'reference: shallow copy of every clip record', timing: copy.timing, changedClips: clips.length });
  return { clipCount: clips.length, rows, problems };
}
