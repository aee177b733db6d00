// The camera path of a following reframe: from the analyser's samples (people, faces, salient
// regions) and shot changes to position keyframes on the crop's axis. The subject is chosen and
// tracked per shot, smoothed, held still when it barely moves, and simplified to few keyframes.
import type { MotionKeyframe } from '../../../../project/ui/model/clipTransform.ts';
import {
  clampFinite,
  positive,
  reframeOffsetFor,
  roundTo,
  type ReframeComposition,
  type ReframeGeometry,
  type ReframePath,
  type ReframePickPoint,
  type ReframeSubject,
} from '../../../../project/ui/model/reframe.ts';

export interface ReframeBox {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly c: number;
}

export interface ReframeSample {
  readonly t: number;
  readonly people: readonly ReframeBox[];
  readonly faces: readonly ReframeBox[];
  readonly salient: readonly ReframeBox[];
}

/** What `analyze_reframe_subjects` answers. */
export interface ReframeAnalysisResult {
  readonly width: number;
  readonly height: number;
  readonly analyzedDurationSeconds: number;
  readonly samples: readonly ReframeSample[];
  readonly shotChanges: readonly number[];
  readonly warning: string | null;
}

export interface ReframePathOptions {
  readonly subject?: ReframeSubject;
  readonly composition?: ReframeComposition;
  readonly smoothing?: number;
  readonly fps?: number;
  readonly speed?: number;
  readonly durationFrames?: number;
  readonly detectShotChanges?: boolean;
  readonly pickPoint?: ReframePickPoint;
}

type Kind = 'person' | 'face' | 'salient';

interface Candidate {
  readonly box: ReframeBox;
  readonly x: number;
  readonly y: number;
  readonly score: number;
}

interface Position {
  readonly x: number;
  readonly y: number;
}

const ALL_KINDS: readonly Kind[] = ['person', 'face', 'salient'];

function candidatesOf(sample: ReframeSample, kind: Kind): readonly Candidate[] {
  if (kind === 'person') {
    return sample.people.filter((box) => box.c >= 0.2).map((box) => ({ box, x: box.x + box.w / 2, y: box.y + 0.3 * box.h, score: box.w * box.h * box.c }));
  }
  const boxes = kind === 'face' ? sample.faces : sample.salient;
  return boxes.map((box) => ({ box, x: box.x + box.w / 2, y: box.y + box.h / 2, score: box.w * box.h * Math.max(0.1, box.c) }));
}

function kindsFor(subject: ReframeSubject): readonly Kind[] {
  if (subject === 'person' || subject === 'face' || subject === 'salient') return [subject];
  return ALL_KINDS;
}

/** Distance from a point to a box; 0 inside it. */
function distanceToBox(box: ReframeBox, x: number, y: number): number {
  const dx = Math.max(box.x - x, 0, x - (box.x + box.w));
  const dy = Math.max(box.y - y, 0, y - (box.y + box.h));
  return Math.hypot(dx, dy);
}

function best(candidates: readonly Candidate[]): Candidate {
  let top = candidates[0];
  for (const candidate of candidates) if (candidate.score > top.score) top = candidate;
  return top;
}

function nearestSampleIndex(samples: readonly ReframeSample[], time: number): number {
  let found = 0;
  for (let i = 1; i < samples.length; i += 1) if (Math.abs(samples[i].t - time) < Math.abs(samples[found].t - time)) found = i;
  return found;
}

interface Anchor {
  readonly kind: Kind;
  readonly index: number;
  readonly candidate: Candidate;
}

function pointAnchor(samples: readonly ReframeSample[], pick: ReframePickPoint): Anchor | undefined {
  const index = nearestSampleIndex(samples, pick.timeSeconds);
  for (const kind of ALL_KINDS) {
    let nearest: Candidate | undefined;
    let distance = Number.POSITIVE_INFINITY;
    for (const candidate of candidatesOf(samples[index], kind)) {
      const d = distanceToBox(candidate.box, pick.x, pick.y);
      if (d < distance) {
        distance = d;
        nearest = candidate;
      }
    }
    if (nearest && distance < 0.08) return { kind, index, candidate: nearest };
  }
  return undefined;
}

function strongestAnchor(samples: readonly ReframeSample[], subject: ReframeSubject): Anchor | undefined {
  for (const kind of kindsFor(subject)) {
    const withKind = samples.filter((sample) => candidatesOf(sample, kind).length > 0).length;
    if (withKind === 0) continue;
    if (subject === 'auto' && kind !== 'salient' && withKind < samples.length * 0.1) continue;
    let anchor: Anchor | undefined;
    samples.forEach((sample, index) => {
      for (const candidate of candidatesOf(sample, kind)) if (!anchor || candidate.score > anchor.candidate.score) anchor = { kind, index, candidate };
    });
    return anchor;
  }
  return undefined;
}

/** One position (or none) per sample: the anchor subject followed forward and backward. */
function trackSubject(
  samples: readonly ReframeSample[],
  subject: ReframeSubject,
  geometry: ReframeGeometry,
  pick: ReframePickPoint | undefined,
): readonly (Position | undefined)[] {
  const pointMode = subject === 'point' && pick !== undefined;
  let anchor: Anchor | undefined;
  if (pointMode) {
    anchor = pointAnchor(samples, pick);
    if (!anchor) return samples.map(() => ({ x: pick.x, y: pick.y }));
  } else {
    anchor = strongestAnchor(samples, subject);
    if (!anchor) return samples.map(() => undefined);
  }
  const { kind } = anchor;
  const positions: (Position | undefined)[] = samples.map(() => undefined);
  const groupFraming = kind === 'person' && subject !== 'point' && geometry.axis === 'x';
  const visit = (index: number, previous: Candidate): Candidate => {
    const candidates = candidatesOf(samples[index], kind);
    if (candidates.length === 0) return previous;
    let chosen = candidates[0];
    let distance = Number.POSITIVE_INFINITY;
    for (const candidate of candidates) {
      const d = Math.sqrt((candidate.x - previous.x) ** 2 + (0.5 * (candidate.y - previous.y)) ** 2);
      if (d < distance) {
        distance = d;
        chosen = candidate;
      }
    }
    if (!(distance < 0.3)) chosen = best(candidates);
    positions[index] = { x: chosen.x, y: chosen.y };
    if (groupFraming && candidates.length >= 2) {
      const group = candidates.filter((candidate) => candidate.score >= 0.35 * chosen.score);
      const left = Math.min(...group.map((candidate) => candidate.box.x));
      const right = Math.max(...group.map((candidate) => candidate.box.x + candidate.box.w));
      if (right - left <= 0.9 * geometry.visibleWidth) positions[index] = { x: (left + right) / 2, y: chosen.y };
    }
    return chosen;
  };
  let previous = anchor.candidate;
  for (let i = anchor.index; i < samples.length; i += 1) previous = visit(i, previous);
  previous = anchor.candidate;
  for (let i = anchor.index - 1; i >= 0; i -= 1) previous = visit(i, previous);
  return positions;
}

export function gaussianSmooth(values: readonly number[], samples: readonly ReframeSample[], smoothing: number): readonly number[] {
  const n = values.length;
  if (n < 3) return values;
  const spread = (samples[n - 1].t - samples[0].t) / (n - 1);
  const interval = spread > 0 ? spread : 0.2;
  const window = 0.15 + 1.35 * smoothing;
  const sigma = Math.max(0.5, window / Math.max(0.01, interval));
  const radius = Math.ceil(2.5 * sigma);
  const weights: number[] = [];
  for (let h = -radius; h <= radius; h += 1) weights.push(Math.exp(-(h * h) / (2 * sigma * sigma)));
  const total = weights.reduce((sum, weight) => sum + weight, 0);
  return values.map((_value, i) => {
    let sum = 0;
    for (let h = -radius; h <= radius; h += 1) sum += values[Math.min(n - 1, Math.max(0, i + h))] * weights[h + radius];
    return sum / total;
  });
}

export function motionLock(values: readonly number[], smoothing: number, extent: number): readonly number[] {
  if (values.length === 0) return values;
  const min = Math.min(...values);
  const max = Math.max(...values);
  if (max - min > extent * (0.08 + 0.22 * smoothing)) return values;
  const middle = [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  return values.map(() => middle);
}

interface PathPoint {
  readonly frame: number;
  readonly value: number;
  readonly hold?: boolean;
}

/** Keeps the points a straight line between kept neighbours misses by more than the tolerance. */
export function simplifyPoints(points: readonly PathPoint[], tolerance: number): readonly PathPoint[] {
  if (points.length <= 2) return points;
  const keep = new Array<boolean>(points.length).fill(false);
  keep[0] = true;
  keep[points.length - 1] = true;
  const stack: [number, number][] = [[0, points.length - 1]];
  while (stack.length > 0) {
    const [a, b] = stack.pop()!;
    let worst = -1;
    let worstDistance = 0;
    for (let i = a + 1; i < b; i += 1) {
      const span = points[b].frame - points[a].frame;
      const line = span === 0 ? points[a].value : points[a].value + ((points[i].frame - points[a].frame) / span) * (points[b].value - points[a].value);
      const distance = span === 0 ? 0 : Math.abs(points[i].value - line);
      if (distance > worstDistance) {
        worstDistance = distance;
        worst = i;
      }
    }
    if (worst >= 0 && worstDistance > tolerance) {
      keep[worst] = true;
      stack.push([a, worst], [worst, b]);
    }
  }
  return points.filter((_point, i) => keep[i]);
}

function mergeEqualFrames(points: readonly PathPoint[]): PathPoint[] {
  const merged: PathPoint[] = [];
  for (const point of points) {
    if (merged.length > 0 && merged[merged.length - 1].frame === point.frame) merged[merged.length - 1] = point;
    else merged.push(point);
  }
  return merged;
}

/** Shot changes worth a jump: ascending, inside the span, at least 0.35 s apart and from both ends. */
export function filterShotChanges(times: readonly number[], span: number): readonly number[] {
  const inside = times.filter((t) => Number.isFinite(t) && t > 0 && t < span).sort((a, b) => a - b);
  const kept: number[] = [];
  let last = 0;
  for (const t of inside) {
    if (t - last >= 0.35) {
      kept.push(t);
      last = t;
    }
  }
  if (kept.length > 0 && span - kept[kept.length - 1] < 0.35) kept.pop();
  return kept;
}

function fillMissing(found: readonly (Position | undefined)[], fallback: Position): readonly Position[] {
  const known = found.map((position, index) => ({ position, index })).filter((entry): entry is { position: Position; index: number } => entry.position !== undefined);
  if (known.length === 0) return found.map(() => fallback);
  return found.map((position, index) => {
    if (position) return position;
    const after = known.find((entry) => entry.index > index);
    const before = [...known].reverse().find((entry) => entry.index < index);
    if (!before) return after!.position;
    if (!after) return before.position;
    const f = (index - before.index) / (after.index - before.index);
    return { x: before.position.x + f * (after.position.x - before.position.x), y: before.position.y + f * (after.position.y - before.position.y) };
  });
}

export function buildReframePath(result: Pick<ReframeAnalysisResult, 'samples' | 'shotChanges'>, geometry: ReframeGeometry, options: ReframePathOptions): ReframePath {
  const g = geometry;
  const subject = options.subject || 'auto';
  const composition = options.composition || 'center';
  const smoothing = clampFinite(options.smoothing ?? 0.6, 0, 1);
  const fps = positive(options.fps, 30);
  const speed = clampFinite(options.speed ?? 1, 0.25, 4);
  const length = Math.max(1, Math.round(options.durationFrames ?? 0));
  const toFrame = (t: number) => clampFinite(Math.round((t * fps) / speed), 0, length - 1);
  const key = g.axis === 'y' ? 'yPercent' : 'xPercent';
  const samples = result.samples
    .map((sample, index) => ({ sample, index }))
    .sort((a, b) => a.sample.t - b.sample.t || a.index - b.index)
    .map((entry) => entry.sample);
  const span = (length * speed) / fps;
  const cuts = options.detectShotChanges ? filterShotChanges(result.shotChanges, span) : [];
  const shotChangeFrames: number[] = [];
  for (const cut of cuts) {
    const frame = toFrame(cut);
    if (frame > 0 && frame < length && !shotChangeFrames.includes(frame)) shotChangeFrames.push(frame);
  }
  const pick = options.pickPoint;
  if (g.axis === 'none' || samples.length === 0) {
    return { geometry: g, keyframes: [], initial: reframeOffsetFor(g, pick?.x ?? 0.5, pick?.y ?? 0.5, composition), shotChangeFrames, subjectCoverage: 0 };
  }

  const boundaries = [0, ...shotChangeFrames, length];
  const points: PathPoint[] = [];
  let covered = 0;
  for (let k = 0; k + 1 < boundaries.length; k += 1) {
    const first = boundaries[k];
    const last = boundaries[k + 1] - 1;
    const from = (first * speed) / fps;
    const to = ((last + 1) * speed) / fps;
    let own = samples.filter((sample) => sample.t >= from - 0.001 && sample.t < to);
    if (own.length === 0) own = [samples[nearestSampleIndex(samples, (from + to) / 2)]];
    const segmentPick = pick && pick.timeSeconds >= from - 0.001 && pick.timeSeconds < to ? pick : undefined;
    const found = trackSubject(own, subject, g, segmentPick);
    covered += found.filter((position) => position !== undefined).length;
    const fallback = segmentPick ?? pick ?? { x: 0.5, y: 0.5 };
    const positions = fillMissing(found, { x: fallback.x, y: fallback.y });
    const along = positions.map((position) => (g.axis === 'y' ? position.y : position.x));
    const smoothed = motionLock(gaussianSmooth(along, own, smoothing), smoothing, g.axis === 'y' ? g.visibleHeight : g.visibleWidth);
    const valueAt = (i: number) => {
      const position = positions[i];
      const offset = g.axis === 'y' ? reframeOffsetFor(g, position.x, smoothed[i], composition) : reframeOffsetFor(g, smoothed[i], position.y, composition);
      return offset[key];
    };
    const sequence = mergeEqualFrames([
      { frame: first, value: valueAt(0) },
      ...own.map((sample, i) => ({ frame: clampFinite(toFrame(sample.t), first, last), value: valueAt(i) })),
      { frame: last, value: valueAt(own.length - 1) },
    ]);
    const kept = simplifyPoints(sequence, 0.6).map((point) => ({ frame: point.frame, value: roundTo(point.value, 3) }));
    kept.forEach((point, i) => points.push(i === kept.length - 1 && k + 2 < boundaries.length ? { ...point, hold: true } : point));
  }
  const merged = mergeEqualFrames(points);
  const initialValue = merged[0]?.value ?? 0;
  const initial = key === 'xPercent' ? { xPercent: initialValue, yPercent: 0 } : { xPercent: 0, yPercent: initialValue };
  const still = merged.every((point) => Math.abs(point.value - initialValue) <= 0.05);
  const keyframes: MotionKeyframe[] = still
    ? []
    : merged.map((point, index) => ({
        id: `reframe_${index}_${point.frame}`,
        frameOffset: point.frame,
        easing: point.hold ? 'hold' : 'linear',
        transform: { [key]: point.value },
        note: 'reframe',
      }));
  return { geometry: g, keyframes, initial, shotChangeFrames, subjectCoverage: covered / Math.max(1, samples.length) };
}
