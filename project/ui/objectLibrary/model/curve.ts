// Curve simplification: a property sampled on every frame reduced to the samples a linear
// interpolation needs to stay within a tolerance of every original sample.

export interface CurveSample {
  readonly frame: number;
  readonly value: number;
}

/**
 * Keeps the first and last sample; within each kept span, the sample farthest (in value) from the
 * straight line between the span's ends is kept, and the span split there, while that distance
 * exceeds the tolerance. Lists of two samples or fewer come back whole.
 */
export function simplifyCurve(samples: readonly CurveSample[], tolerance: number): readonly CurveSample[] {
  if (samples.length <= 2) return samples;
  const keep = new Array<boolean>(samples.length).fill(false);
  keep[0] = true;
  keep[samples.length - 1] = true;
  const spans: [number, number][] = [[0, samples.length - 1]];
  while (spans.length > 0) {
    const [from, to] = spans.pop()!;
    const start = samples[from];
    const end = samples[to];
    const length = end.frame - start.frame;
    let farthest = -1;
    let distance = tolerance;
    for (let index = from + 1; index < to; index += 1) {
      const sample = samples[index];
      const onLine = length === 0 ? start.value : start.value + ((end.value - start.value) * (sample.frame - start.frame)) / length;
      const off = Math.abs(sample.value - onLine);
      if (off > distance) {
        distance = off;
        farthest = index;
      }
    }
    if (farthest < 0) continue;
    keep[farthest] = true;
    spans.push([from, farthest], [farthest, to]);
  }
  return samples.filter((_sample, index) => keep[index]);
}

/**
 * The samples a keyframed property needs: the simplified curve, or none when only its two ends
 * remain and they lie within the tolerance of each other (the property stays constant).
 */
export function keyedSamples(samples: readonly CurveSample[], tolerance: number): readonly CurveSample[] {
  if (samples.length === 0) return samples;
  const kept = simplifyCurve(samples, tolerance);
  if (kept.length <= 2 && Math.abs(kept[kept.length - 1].value - kept[0].value) <= tolerance) return [];
  return kept;
}
