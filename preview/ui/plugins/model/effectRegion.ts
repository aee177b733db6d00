// The region of a native effect as its parameters hold it: a centre pair on −1..1 (y up) and a
// width and height in percent; written back as the effect's non-default values, and a region track
// bound to the centre.
import type { NativeEffect, RegionTrack as StoredRegionTrack } from '../../../../project/ui/model/clipVideo.ts';
import { readPair, resolvedParamValues, storedParamValues, type EffectParam } from '../../../../project/ui/model/effectParams.ts';
import type { RegionTrack } from '../../../../project/ui/tracking/model/regionTrack.ts';
import type { EffectRegion, RegionParams, RegionTrackPoints } from '../../overlays/model/regionBox.ts';

const WIDTH_KEY = 'regionWidth';
const HEIGHT_KEY = 'regionHeight';

interface RegionManifest {
  readonly id: string;
  readonly params: readonly EffectParam[];
}

/** The effect's region now: its stored values over the manifest's defaults. */
export function effectRegionOf(manifest: RegionManifest, effect: NativeEffect, region: RegionParams): EffectRegion {
  const values = resolvedParamValues(manifest, effect.params);
  const [cx, cy] = readPair(values[region.centerKey]) ?? [0, 0];
  const size = (key: string) => (typeof values[key] === 'number' ? values[key] : 30);
  return { cx, cy, width: size(WIDTH_KEY), height: size(HEIGHT_KEY) };
}

/** The effect's shape word: "rect" for a rectangle, anything else an ellipse. */
export function effectRegionShape(manifest: RegionManifest, effect: NativeEffect): string {
  const shape = resolvedParamValues(manifest, effect.params).shape;
  return typeof shape === 'string' ? shape : 'ellipse';
}

/** The region track that moves this effect's centre, when it has one. */
export function boundRegionTrack(effect: NativeEffect, region: RegionParams): StoredRegionTrack | undefined {
  const track = effect.regionTrack;
  return track && track.key === region.centerKey && track.points.length > 0 ? track : undefined;
}

/**
 * The effect with a dragged region written in. With a bound track the stored centre stays and the
 * track's points (already shifted by the drag) replace the old ones.
 */
export function withEffectRegion(
  manifest: RegionManifest,
  effect: NativeEffect,
  region: RegionParams,
  next: EffectRegion,
  trackPoints?: RegionTrackPoints,
): NativeEffect {
  const values = resolvedParamValues(manifest, effect.params);
  const track = boundRegionTrack(effect, region);
  const moved = { ...values, [WIDTH_KEY]: next.width, [HEIGHT_KEY]: next.height, ...(track && trackPoints ? {} : { [region.centerKey]: [next.cx, next.cy] as const }) };
  const params = storedParamValues(manifest, moved);
  return { ...effect, params, ...(track && trackPoints ? { regionTrack: { ...track, points: trackPoints } } : {}) };
}

/** The effect with its region back at the defaults and no track. */
export function resetEffectRegion(manifest: RegionManifest, effect: NativeEffect, region: RegionParams): NativeEffect {
  const keys = new Set([region.centerKey, WIDTH_KEY, HEIGHT_KEY]);
  const params = Object.fromEntries(Object.entries(effect.params).filter(([key]) => !keys.has(key)));
  const { regionTrack: _dropped, ...rest } = effect;
  return { ...rest, params } as NativeEffect;
}

/** The effect with a new track, or without one. */
export function withRegionTrack(effect: NativeEffect, track: RegionTrack | undefined): NativeEffect {
  const { regionTrack: _dropped, ...rest } = effect;
  return (track ? { ...rest, regionTrack: { ...track, confidence: track.confidence ?? 0 } } : rest) as NativeEffect;
}
