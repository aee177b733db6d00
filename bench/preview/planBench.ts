// Times the preview plan writer on a large generated timeline: cold (every clip a new object, so the
// memo caches start empty) and warm (the previous plan's clips with one clip replaced, as after a
// single edit), and what the preview then sends the player for that edit: the changes from the plan
// before, as text. Beside them, JSON text of the whole plan (what a whole plan costs the page before
// the bridge turns it into text once more), as a reference of what merely walking a plan of that size costs.
import type { Asset } from '../../project/ui/model/assets.ts';
import type { Clip } from '../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../project/ui/model/clipTiming.ts';
import { seededRandom } from '../../project/ui/model/documentFixtures.ts';
import type { Track } from '../../project/ui/model/tracks.ts';
import { buildNativePreviewPlan, type PlanDocument } from '../../preview/ui/plan/buildNativePreviewPlan.ts';
import type { PreviewPlanOptions } from '../../preview/ui/plan/planOptions.ts';
import { planChanges, planUpdateMessage } from '../../preview/ui/nativePreview/planUpdate.ts';

export interface PlanBenchOptions {
  readonly clipCount: number;
  readonly seed: number;
  readonly warmUpRuns: number;
  readonly runs: number;
}

export interface Timing {
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
}

export interface PlanBenchResult {
  readonly clipCount: number;
  readonly durationFrames: number;
  readonly lanes: number;
  readonly segments: number;
  readonly instructions: number;
  readonly audio: number;
  readonly planBytes: number;
  readonly rows: readonly { readonly name: string; readonly timing: Timing }[];
}

function timing(times: readonly number[]): Timing {
  const sorted = [...times].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const medianMs = sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { medianMs, minMs: sorted[0], maxMs: sorted[sorted.length - 1] };
}

const TRACKS: readonly Track[] = ['v3', 'v2', 'v1', 'a1', 'a2'].map((id) => ({ id, type: id.startsWith('a') ? 'audio' : 'video', name: id, solo: false }));

/** A timeline like a long edit: cuts on v1 with some transitions, overlays on v2 and v3, sound on a1 and a2. */
export function generatePlanTimeline(clipCount: number, seed: number): { readonly document: PlanDocument; readonly durationFrames: number } {
  const random = seededRandom(seed);
  const assets: Asset[] = Array.from({ length: 40 }, (_, index) => ({
    id: `asset_${index}`,
    type: index % 4 === 3 ? 'audio' : 'video',
    name: `media ${index}`,
    path: `/media/clip_${index}.${index % 4 === 3 ? 'wav' : 'mp4'}`,
    fps: 30,
    durationFrames: 9000,
    durationSeconds: 300,
    width: index % 5 === 0 ? 1080 : 1920,
    height: index % 5 === 0 ? 1920 : 1080,
    audioStreams: index % 2,
  }));
  const cursors = new Map(TRACKS.map((track) => [track.id, 0]));
  const clips: Clip[] = [];
  for (let index = 0; index < clipCount; index += 1) {
    const roll = random();
    const trackId = roll < 0.45 ? 'v1' : roll < 0.6 ? 'v2' : roll < 0.7 ? 'v3' : roll < 0.88 ? 'a1' : 'a2';
    const sound = trackId.startsWith('a');
    const pool = assets.filter((asset) => (asset.type === 'audio') === sound);
    const asset = pool[Math.floor(random() * pool.length)];
    const gap = trackId === 'v1' ? 0 : Math.floor(random() * 60);
    const start = (cursors.get(trackId) ?? 0) + gap;
    const length = 20 + Math.floor(random() * 100);
    const sourceIn = 30 + Math.floor(random() * 3000);
    const fields: Record<string, unknown> = {};
    if (!sound && random() < 0.1) {
      fields.motion = [
        { id: `k_${index}_a`, frameOffset: 0, easing: 'linear', transform: { scale: 1, xPercent: 0 } },
        { id: `k_${index}_b`, frameOffset: length - 1, easing: 'ease_in_out', transform: { scale: 1.3, xPercent: 12 } },
      ];
    }
    if (!sound && trackId !== 'v1') fields.transform = { scale: 0.4, xPercent: 20, yPercent: -20, rotation: 0, opacity: 1 };
    if (trackId === 'v1' && random() < 0.08) fields.transition = { type: 'dissolve', durationFrames: 12 };
    if (sound && random() < 0.2) fields.audio = { volume: 0.8, fadeInFrames: 6, fadeOutFrames: 6 };
    const clip: Clip = {
      id: `clip_${index}`,
      assetId: asset.id,
      trackId,
      timelineStartFrame: start,
      sourceInFrame: sourceIn,
      sourceOutFrame: sourceIn + length,
      label: `clip ${index}`,
      source: 'user',
      ...fields,
    };
    clips.push(clip);
    cursors.set(trackId, clipEndFrame(clip));
  }
  const durationFrames = Math.max(...cursors.values());
  return { document: { fps: 30, tracks: TRACKS, assets, clips, projectRootPath: '/projects/bench' }, durationFrames };
}

const OPTIONS: PreviewPlanOptions = { canvasWidth: 1920, canvasHeight: 1080, maxRenderDimension: 1920 };

function freshClips(clips: readonly Clip[]): Clip[] {
  return clips.map((clip) => ({ ...clip }));
}

export function runPlanBench(options: PlanBenchOptions): PlanBenchResult {
  const { document, durationFrames } = generatePlanTimeline(options.clipCount, options.seed);
  const total = options.warmUpRuns + options.runs;

  const cold: number[] = [];
  const coldInputs = Array.from({ length: total }, () => ({ ...document, clips: freshClips(document.clips) }));
  let plan = buildNativePreviewPlan(document, durationFrames, OPTIONS);
  for (let run = 0; run < total; run += 1) {
    const started = performance.now();
    plan = buildNativePreviewPlan(coldInputs[run], durationFrames, OPTIONS);
    if (run >= options.warmUpRuns) cold.push(performance.now() - started);
  }

  const warm: number[] = [];
  // What the page sends the player for the edit: the changes from the plan before, as text.
  const update: number[] = [];
  let updateBytes = 0;
  let current = coldInputs[total - 1];
  buildNativePreviewPlan(current, durationFrames, OPTIONS);
  for (let run = 0; run < total; run += 1) {
    const index = (run * 997) % current.clips.length;
    const clips = [...current.clips];
    const old = clips[index];
    clips[index] = { ...old, transform: { scale: 0.9 + (run % 3) * 0.05, xPercent: 1, yPercent: 0, rotation: 0, opacity: 1 } };
    current = { ...current, clips };
    const before = plan;
    const started = performance.now();
    plan = buildNativePreviewPlan(current, durationFrames, OPTIONS);
    if (run >= options.warmUpRuns) warm.push(performance.now() - started);
    const compared = performance.now();
    const changes = planChanges(before, plan);
    updateBytes = Math.max(updateBytes, changes ? JSON.stringify(planUpdateMessage({ base: 'a', id: 'b', changes })).length : -1);
    if (run >= options.warmUpRuns) update.push(performance.now() - compared);
  }

  const text: number[] = [];
  let bytes = 0;
  for (let run = 0; run < total; run += 1) {
    const started = performance.now();
    bytes = JSON.stringify(plan).length;
    if (run >= options.warmUpRuns) text.push(performance.now() - started);
  }

  return {
    clipCount: document.clips.length,
    durationFrames,
    lanes: plan.lanes.length,
    segments: plan.lanes.reduce((sum, lane) => sum + lane.segments.length, 0),
    instructions: plan.instructions.length,
    audio: plan.audio.length,
    planBytes: bytes,
    rows: [
      { name: 'buildNativePreviewPlan cold (empty memo caches)', timing: timing(cold) },
      { name: 'buildNativePreviewPlan warm (one clip changed)', timing: timing(warm) },
      { name: `plan update of that edit: changes from the plan before and their text (at most ${updateBytes} bytes)`, timing: timing(update) },
      { name: 'reference: JSON text of the plan', timing: timing(text) },
    ],
  };
}
