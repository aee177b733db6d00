// The sound handles' edits as requests: a clip's volume, or the length of one of its fades. The
// volume line and the fade bars commit through these, and the same requests arrive as actions from
// the Agent bus. Each reads the clip as it is now and commits one undo step.
import type { TimelineEditContext } from '../commands/timelineEditor.ts';
import { clipWithFade, type FadeEdge } from './model/audioHandles.ts';
import { setClipVolume } from '../../../../project/ui/model/audioLevels.ts';
import { commitClipChange } from './commitClip.ts';

export interface ClipVolumeRequest {
  readonly clipId: string;
  readonly volume: number;
}

export interface ClipFadeRequest {
  readonly clipId: string;
  readonly edge: FadeEdge;
  readonly frames: number;
}

type Args = Readonly<Record<string, unknown>>;

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** {clipId, volume}: a volume 0..2 (stored rounded to 0.01); anything else is not a request. */
export function readClipVolumeRequest(args: Args): ClipVolumeRequest | undefined {
  const { clipId, volume } = args;
  return typeof clipId === 'string' && clipId !== '' && finite(volume) && volume >= 0 && volume <= 2 ? { clipId, volume } : undefined;
}

/** {clipId, edge "in" | "out", frames ≥ 0}; anything else is not a request. */
export function readClipFadeRequest(args: Args): ClipFadeRequest | undefined {
  const { clipId, edge, frames } = args;
  if (typeof clipId !== 'string' || clipId === '' || (edge !== 'in' && edge !== 'out') || !finite(frames) || frames < 0) return undefined;
  return { clipId, edge, frames };
}

function clipById(context: TimelineEditContext, clipId: string) {
  return context.state.document.clips.find((clip) => clip.id === clipId);
}

export function commitClipVolume(context: TimelineEditContext, request: ClipVolumeRequest): boolean {
  const clip = clipById(context, request.clipId);
  return clip ? commitClipChange(context, setClipVolume(clip, request.volume)) : false;
}

export function commitClipFade(context: TimelineEditContext, request: ClipFadeRequest): boolean {
  const clip = clipById(context, request.clipId);
  return clip ? commitClipChange(context, clipWithFade(clip, request.edge, request.frames)) : false;
}
