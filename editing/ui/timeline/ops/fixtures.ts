// Clip lists for tests and benchmarks: a terse clip maker and a seeded generator of valid timelines
// with linked picture and sound, speed changes, titles and gaps.
import { seededRandom } from '../../../../project/ui/model/documentFixtures.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import type { Clip, Track } from './types.ts';

export function makeClip(id: string, trackId: string, start: number, sourceIn: number, sourceOut: number, extra: Partial<Clip> = {}): Clip {
  return {
    id,
    assetId: `asset_${id}`,
    trackId,
    timelineStartFrame: start,
    sourceInFrame: sourceIn,
    sourceOutFrame: sourceOut,
    label: id,
    source: 'user',
    ...extra,
  };
}

/** Tracks with the given ids (types from their letters), the listed ones locked. */
export function makeTracks(ids: readonly string[], locked: readonly string[] = []): readonly Track[] {
  return ids.map((id) => ({ ...newTrack(id), locked: locked.includes(id) }));
}

export interface GeneratedTimeline {
  readonly clips: readonly Clip[];
  readonly tracks: readonly Track[];
  /** Source length per clip id. */
  readonly assetLengths: { readonly [clipId: string]: number };
}

const SPEEDS = [undefined, undefined, undefined, 0.5, 1.5, 2, 0.75] as const;

/**
 * A valid timeline of about `clipCount` clips: picture clips on v1 with their linked sound on a1,
 * titles on v2 and music on a2, each track laid out left to right with random gaps.
 */
export function generateTimeline(seed: number, clipCount: number): GeneratedTimeline {
  const random = seededRandom(seed);
  const tracks = makeTracks(['v2', 'v1', 'a1', 'a2']);
  const clips: Clip[] = [];
  const assetLengths: Record<string, number> = {};
  const ends: Record<string, number> = { v1: 0, v2: 0, a2: 0 };
  const place = (trackId: string, make: (start: number) => Clip[]) => {
    const start = ends[trackId] + (random() < 0.3 ? Math.floor(random() * 12) : 0);
    const made = make(start);
    clips.push(...made);
    ends[trackId] = Math.max(...made.map((clip) => clip.timelineStartFrame + Math.max(1, Math.round((clip.sourceOutFrame - clip.sourceInFrame) / (clip.speed ?? 1)))));
  };
  for (let index = 0; clips.length < clipCount; index += 1) {
    const roll = random();
    const span = 4 + Math.floor(random() * 60);
    const sourceIn = Math.floor(random() * 40);
    const speed = SPEEDS[Math.floor(random() * SPEEDS.length)];
    if (roll < 0.55) {
      const group = random() < 0.9 ? `link_${index}` : null;
      place('v1', (start) => {
        const picture = makeClip(`v${index}`, 'v1', start, sourceIn, sourceIn + span, { speed, linkGroupId: group, assetId: `asset_${index}` });
        const sound = makeClip(`s${index}`, 'a1', start, sourceIn, sourceIn + span, { speed, linkGroupId: group, assetId: `asset_${index}` });
        assetLengths[picture.id] = assetLengths[sound.id] = sourceIn + span + Math.floor(random() * 30);
        return [picture, sound];
      });
      ends.a1 = ends.v1;
    } else if (roll < 0.8) {
      place('v2', (start) => [makeClip(`t${index}`, 'v2', start, 0, span, { text: `字卡 ${index}` })]);
    } else {
      place('a2', (start) => {
        const music = makeClip(`m${index}`, 'a2', start, sourceIn, sourceIn + span, { speed });
        assetLengths[music.id] = sourceIn + span + Math.floor(random() * 30);
        return [music];
      });
    }
  }
  return { clips, tracks, assetLengths };
}
