// The sound of a whole timeline as one FFmpeg filter graph, for measuring the mix: the same sound
// entries an export plays (the plan writer's, with each clip's volume, fades and level plug-ins,
// and processed files where the clip's sound is processed), mixed without loudness normalising.
import { sequenceEndFrame } from '../../project/ui/model/clipTiming.ts';
import { buildNativePreviewPlan, type PlanDocument } from '../../preview/ui/plan/buildNativePreviewPlan.ts';
import { buildAudioMix, type AudioMix } from './audioMix.ts';

export interface ProjectMix extends AudioMix {
  readonly clipCount: number;
  readonly durationSeconds: number;
}

/** The mix of the document's timeline; `processedFiles` gives a clip's processed sound file by clip id. */
export function projectMixOf(document: PlanDocument, processedFiles: { readonly [clipId: string]: string } = {}): ProjectMix {
  const fps = typeof document.fps === 'number' && Number.isFinite(document.fps) && document.fps > 0 ? document.fps : 30;
  const endFrame = sequenceEndFrame(document.clips);
  const plan = buildNativePreviewPlan(document, endFrame, { canvasWidth: 320, canvasHeight: 180, audioProcessedFiles: processedFiles });
  const entries = plan.audio.map((entry) => ({
    path: `file:${entry.path}`,
    sourceStart: entry.sourceStart,
    duration: entry.duration,
    timelineStart: entry.timelineStart,
    speed: entry.speed,
    volumePoints: entry.volumePoints,
  }));
  const durationSeconds = endFrame / fps;
  const mix = buildAudioMix(entries, durationSeconds, { firstInput: 0, loudnorm: false });
  return { ...mix, clipCount: new Set(plan.audio.map((entry) => entry.clipId)).size, durationSeconds };
}
