// Sound of clips joined by a transition: each clip fades against the other over the transition's
// window (equal-power sine and cosine), keyed by link group so linked sound follows its picture.
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { TransitionPlacement } from '../../../project/ui/model/transitionPairing.ts';
import { transitionUnitSides } from './planSegments.ts';

export interface CrossfadeFade {
  readonly fade: 'in' | 'out';
  readonly windowStart: number;
  readonly windowFrames: number;
}

export interface CrossfadeEntry {
  readonly pre: number;
  readonly post: number;
  readonly fades: readonly CrossfadeFade[];
  /** The first fade, repeated at the top level. */
  readonly fade: 'in' | 'out';
  readonly windowStart: number;
  readonly windowFrames: number;
}

/** The key a clip's crossfade entry is kept under: its link group, else its id. */
export function crossfadeKey(clip: Pick<Clip, 'id' | 'linkGroupId'>): string {
  const group = clip.linkGroupId;
  return group !== undefined && group !== null && group !== '' ? `group:${String(group)}` : `clip:${clip.id}`;
}

/** Crossfade entries of every transition unit with its sound crossfade on, by `crossfadeKey`. */
export function audioCrossfadeEnvelopes(units: readonly TransitionPlacement[]): ReadonlyMap<string, CrossfadeEntry> {
  const entries = new Map<string, CrossfadeEntry>();
  const add = (clip: Clip, fade: 'in' | 'out', pre: number, post: number, unit: TransitionPlacement) => {
    const key = crossfadeKey(clip);
    const added: CrossfadeFade = { fade, windowStart: unit.window.startFrame, windowFrames: unit.window.durationFrames };
    const old = entries.get(key);
    if (!old) {
      entries.set(key, { pre, post, fades: [added], ...added });
      return;
    }
    entries.set(key, { ...old, pre: Math.max(old.pre, pre), post: Math.max(old.post, post), fades: [...old.fades, added] });
  };
  for (const unit of units) {
    if (!unit.settings.audioCrossfade) continue;
    if (unit.type === 'pair') {
      add(unit.previous, 'out', 0, unit.window.afterFrames, unit);
      add(unit.incoming, 'in', unit.window.beforeFrames, 0, unit);
      continue;
    }
    for (const side of transitionUnitSides(unit)) {
      if (side.kind !== 'video') continue;
      if (side.side === 'in') add(side.clip, 'in', unit.window.beforeFrames, 0, unit);
      else add(side.clip, 'out', 0, unit.window.afterFrames, unit);
    }
  }
  return entries;
}

/** Gain 0..1 of a crossfade entry at a timeline frame; 1 without an entry. */
export function crossfadeGain(entry: Pick<CrossfadeEntry, 'fades'> | undefined, frame: number): number {
  if (!entry) return 1;
  let gain = 1;
  for (const { fade, windowStart, windowFrames } of entry.fades) {
    const p = Math.min(1, Math.max(0, (frame - windowStart) / Math.max(1, windowFrames)));
    if (fade === 'in') gain *= frame < windowStart ? 0 : Math.sin((p * Math.PI) / 2);
    else gain *= frame >= windowStart + windowFrames ? 0 : Math.cos((p * Math.PI) / 2);
  }
  return gain;
}
