// Times two things the clip inspector does while the pointer moves: one batch-adjust slider step
// over 300 selected clips (the adjusted clips put into the clip list) and one re-bake of a speed
// curve while a point is dragged in the curve dialog. The same bundle runs in a browser page and
// in the editor's web view, using only the language and `performance`.
import { normalizeProjectDocument } from '../../project/ui/model/document.ts';
import { generateDocument } from '../../project/ui/model/documentFixtures.ts';
import { adjustBatch, classifyBatchClips } from '../../editing/ui/inspector/model/batchAdjust.ts';
import { moveCurvePoint, normalizeSpeedCurve, rampClipWithCurve } from '../../editing/ui/timeline/ops/speedRamp.ts';

export interface InspectorBenchOptions {
  readonly clipCount: number;
  readonly selectedCount: number;
  readonly seed: number;
  readonly warmUpRuns: number;
  readonly runs: number;
}

interface Timing {
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
}

export interface InspectorBenchResult {
  readonly clipCount: number;
  readonly selectedCount: number;
  readonly pictureCount: number;
  readonly batchStep: Timing;
  readonly curveRebake: Timing;
  readonly rampPieces: number;
  readonly problems: readonly string[];
}

function timing(times: readonly number[]): Timing {
  const sorted = [...times].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return { medianMs: sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2, minMs: sorted[0], maxMs: sorted[sorted.length - 1] };
}

// Each sample runs the step `REPEATS` times and counts the mean: one page's clock ticks in whole
// milliseconds, too coarse for one step.
const REPEATS = 10;

function timed(warmUp: number, runs: number, step: (run: number) => void): Timing {
  for (let run = 0; run < warmUp; run += 1) step(run);
  const times: number[] = [];
  for (let run = 0; run < runs; run += 1) {
    const start = performance.now();
    for (let repeat = 0; repeat < REPEATS; repeat += 1) step(warmUp + run * REPEATS + repeat);
    times.push((performance.now() - start) / REPEATS);
  }
  return timing(times);
}

export function runInspectorBench(options: InspectorBenchOptions): InspectorBenchResult {
  const document = normalizeProjectDocument(generateDocument(options.seed, options.clipCount));
  const problems: string[] = [];
  const selected = document.clips.slice(0, options.selectedCount);
  const classes = classifyBatchClips(document, selected);
  if (classes.picture.length === 0) problems.push('no picture clips in the selection');

  // A slider step: new deltas, the selection adjusted from its snapshot, the clips put in the list.
  const batchStep = timed(options.warmUpRuns, options.runs, (run) => {
    const adjusted = adjustBatch(selected, classes, { moveX: run % 40, moveY: -(run % 20), scaleFactor: 1 + (run % 10) / 20, rotateBy: run % 15 }, { fontSizeFactor: 1 });
    const byId = new Map(adjusted.map((clip) => [clip.id, clip]));
    const clips = document.clips.map((clip) => byId.get(clip.id) ?? clip);
    if (clips.length !== document.clips.length) problems.push('the adjusted list lost clips');
  });

  // A pointer move on the curve: the middle point moved, the ramp baked again over the whole list.
  let curve = normalizeSpeedCurve({
    points: [
      { at: 0, speed: 1 },
      { at: 0.5, speed: 2 },
      { at: 1, speed: 1 },
    ],
  });
  const ramped =
    document.clips.find((clip) => clip.sourceOutFrame - clip.sourceInFrame >= 120 && rampClipWithCurve(document.clips, clip.id, curve, { slices: 20 }).ok) ??
    document.clips[0];
  let rampPieces = 0;
  const curveRebake = timed(options.warmUpRuns, options.runs, (run) => {
    curve = moveCurvePoint(curve, 1, { speed: 0.5 + (run % 30) / 10 });
    const result = rampClipWithCurve(document.clips, ramped.id, curve, { slices: 20, muteChangedAudio: true });
    if (result.ok) rampPieces = result.segmentCount;
  });
  if (rampPieces <= 1) problems.push(`the speed curve made no pieces on ${ramped.id}`);

  return {
    clipCount: document.clips.length,
    selectedCount: selected.length,
    pictureCount: classes.picture.length,
    batchStep,
    curveRebake,
    rampPieces,
    problems: [...new Set(problems)],
  };
}
