// Times the follow camera path on a long analysis: 6,000 samples (20 minutes at 5 a second) with
// three people walking, a face now and then and shot changes, beside structuredClone of the same
// analysis (the floor of any full pass over it). Uses only the language and `performance`.
import { computeReframeGeometry } from '../../project/ui/model/reframe.ts';
import { buildReframePath, type ReframeAnalysisResult, type ReframeBox } from '../../preview/ui/reframe/model/reframePath.ts';

export interface Timing {
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
  readonly runs: number;
}

function time(runs: number, work: () => void): Timing {
  const times: number[] = [];
  for (let i = 0; i < runs; i += 1) {
    const begin = performance.now();
    work();
    times.push(performance.now() - begin);
  }
  times.sort((a, b) => a - b);
  return { medianMs: times[Math.floor(times.length / 2)], minMs: times[0], maxMs: times[times.length - 1], runs };
}

/** A deterministic analysis of `count` samples at 5 a second. */
export function generateAnalysis(count: number, seed: number): ReframeAnalysisResult {
  let state = seed;
  const random = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
  const samples = [];
  for (let i = 0; i < count; i += 1) {
    const t = i / 5;
    const people: ReframeBox[] = [0, 1, 2].map((k) => ({ x: (0.1 + 0.3 * k + 0.2 * Math.sin(t / (7 + k))) % 0.9, y: 0.2, w: 0.08, h: 0.35, c: 0.3 + 0.7 * random() }));
    const faces: ReframeBox[] = i % 4 === 0 ? [{ x: people[0].x + 0.02, y: 0.22, w: 0.03, h: 0.05, c: random() }] : [];
    samples.push({ t, people, faces, salient: [{ x: 0.4, y: 0.4, w: 0.2, h: 0.2, c: 0.5 }] });
  }
  const shotChanges = Array.from({ length: Math.floor(count / 150) }, (_unused, k) => (k + 1) * 30 + random());
  return { width: 1920, height: 1080, analyzedDurationSeconds: count / 5, samples, shotChanges, warning: null };
}

export function runReframePathBench(options: { readonly samples: number; readonly runs: number; readonly warmUpRuns: number }) {
  const analysis = generateAnalysis(options.samples, 7);
  const geometry = computeReframeGeometry(1920, 1080, 1080, 1920);
  const fps = 30;
  const build = () => buildReframePath(analysis, geometry, { fps, durationFrames: (options.samples / 5) * fps, detectShotChanges: true, smoothing: 0.6 });
  for (let i = 0; i < options.warmUpRuns; i += 1) build();
  const keyframes = build().keyframes.length;
  return { samples: options.samples, keyframes, path: time(options.runs, build), clone: time(options.runs, () => structuredClone(analysis)) };
}
