// Times the project document normaliser on a large generated document. The same code runs in Node and
// in the browser (bundled once per target), so it uses nothing but the language and `performance`.
import { normalizeProjectDocument, type ProjectDocument } from '../../project/ui/model/document.ts';
import { generateDocument } from '../../project/ui/model/documentFixtures.ts';

export interface Timing {
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
  readonly runs: number;
}

export interface NormalizeBenchOptions {
  readonly clipCount: number;
  readonly seed: number;
  readonly warmUpRuns: number;
  readonly runs: number;
}

export interface NormalizeBenchResult {
  readonly clipCount: number;
  readonly assetCount: number;
  /** A stored-looking document, copied fresh for every run as if just read from a file. */
  readonly raw: Timing;
  /** A fresh copy of a document the normaliser already produced, as when reopening a saved project. */
  readonly normalCopy: Timing;
  /** The normaliser's own output handed back to it, as after an edit. */
  readonly normalSame: Timing;
  /** `structuredClone` of the stored-looking document: the floor for any full pass over it. */
  readonly clone: Timing;
  /** Anything the normaliser did that it should not have; empty when all is well. */
  readonly problems: readonly string[];
}

// Fixed, so that generated ids do not depend on the clock.
const NOW = new Date(Date.UTC(2026, 0, 1));

function median(sorted: readonly number[]): number {
  const middle = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/**
 * Runs `work` on a fresh `prepare()` value each time, `warmUpRuns` untimed and then `runs` timed;
 * only `work` is inside the clock.
 */
function measure<T>(options: NormalizeBenchOptions, prepare: () => T, work: (input: T) => unknown): Timing {
  const sink: unknown[] = [];
  const times: number[] = [];
  for (let i = 0; i < options.warmUpRuns + options.runs; ++i) {
    const input = prepare();
    const start = performance.now();
    const output = work(input);
    const elapsed = performance.now() - start;
    // Keeping the last output alive stops the engine from treating the work as dead.
    sink[0] = output;
    if (i >= options.warmUpRuns) times.push(elapsed);
  }
  times.sort((a, b) => a - b);
  return { medianMs: median(times), minMs: times[0], maxMs: times[times.length - 1], runs: times.length };
}

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);
const shown = (value: unknown) => (value === undefined ? '(absent)' : JSON.stringify(value));

/** Where two documents differ: root keys other than the clips, then clips by position and key. */
function changedParts(before: ProjectDocument, after: ProjectDocument): string[] {
  const differing = (a: Record<string, unknown>, b: Record<string, unknown>) =>
    [...new Set([...Object.keys(a), ...Object.keys(b)])].filter((key) => !same(a[key], b[key]));
  const parts = differing(before, after)
    .filter((key) => key !== 'clips')
    .map((key) => `root ${key}`);
  const count = Math.max(before.clips.length, after.clips.length);
  for (let i = 0; i < count; ++i) {
    const a = before.clips[i] ?? {};
    const b = after.clips[i] ?? {};
    for (const key of differing(a, b)) parts.push(`clip ${i} ${key}: ${shown(a[key])} -> ${shown(b[key])}`);
  }
  return parts;
}

export function runNormalizeBench(options: NormalizeBenchOptions): NormalizeBenchResult {
  const raw = generateDocument(options.seed, options.clipCount);
  const normal = normalizeProjectDocument(structuredClone(raw), NOW);
  const normalize = (input: unknown) => normalizeProjectDocument(input, NOW);

  const problems: string[] = [];
  if (normal.clips.length !== options.clipCount) {
    problems.push(`${options.clipCount} clips went in, ${normal.clips.length} came out`);
  }
  if (normalize(normal) !== normal) problems.push('a normal document did not come back as the same object');
  const changed = changedParts(normal, normalize(structuredClone(normal)));
  if (changed.length > 0) problems.push(`a copy of a normal document changed when normalised: ${changed.join('; ')}`);

  return {
    clipCount: options.clipCount,
    assetCount: Array.isArray(raw.assets) ? raw.assets.length : 0,
    raw: measure(options, () => structuredClone(raw), normalize),
    normalCopy: measure(options, () => structuredClone(normal), normalize),
    normalSame: measure(options, () => normal, normalize),
    clone: measure(options, () => raw, structuredClone),
    problems,
  };
}
