// The page-drawn cross-fade into the next clip on the same track: while the playhead is in the part
// of the incoming clip's transition window before the cut, the incoming picture fades in over the
// outgoing one (through a dip of white or black for the dip kinds).
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { pairTransitionWindow, resolveTransitionSettings, type PairMediaFrames } from '../../../../project/ui/model/transitionPairing.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';

export interface TransitionPreviewState {
  readonly active: boolean;
  readonly progress: number;
  readonly type: string;
  readonly incomingClip?: Clip;
  readonly outgoingClip?: Clip;
  readonly startFrame: number;
  readonly durationFrames: number;
}

export const INACTIVE_TRANSITION: TransitionPreviewState = { active: false, progress: 0, type: 'dissolve', startFrame: 0, durationFrames: 0 };

/** The clip that starts where the outgoing clip ends on its track. */
export function nextClipOnTrack(clips: readonly Clip[], outgoing: Clip): Clip | undefined {
  const end = clipEndFrame(outgoing);
  return clips.find((clip) => clip.id !== outgoing.id && clip.trackId === outgoing.trackId && clip.timelineStartFrame === end && clip.disabled !== true);
}

/**
 * The transition state at frame f for the clip on screen: active inside [window start, incoming
 * start) when the next clip carries a transition, with progress over the frames before the cut.
 */
export function transitionPreviewAt(clips: readonly Clip[], outgoing: Clip | undefined, frame: number, fps: number, media: PairMediaFrames = {}): TransitionPreviewState {
  if (!outgoing) return INACTIVE_TRANSITION;
  const incoming = nextClipOnTrack(clips, outgoing);
  if (!incoming || !incoming.transition || incoming.id === outgoing.id) return INACTIVE_TRANSITION;
  const window = pairTransitionWindow(outgoing, incoming, fps, media);
  if (!window || window.beforeFrames < 1) return INACTIVE_TRANSITION;
  if (frame < window.startFrame || frame >= incoming.timelineStartFrame) return INACTIVE_TRANSITION;
  const progress = Math.min(1, Math.max(0, (frame - window.startFrame) / window.beforeFrames));
  return {
    active: true,
    progress,
    type: resolveTransitionSettings(incoming.transition).type || 'dissolve',
    incomingClip: incoming,
    outgoingClip: outgoing,
    startFrame: window.startFrame,
    durationFrames: window.beforeFrames,
  };
}

/** How the layer draws a state: the incoming picture's opacity, the dip over it, the monitor's own opacity. */
export function transitionLayerLook(state: TransitionPreviewState): { incomingOpacity: number; dip?: { color: string; opacity: number }; outgoingOpacity: number } {
  if (!state.active) return { incomingOpacity: 0, outgoingOpacity: 1 };
  const dipColor = state.type === 'dipToWhite' ? '#ffffff' : state.type === 'dipToBlack' ? '#000000' : undefined;
  return {
    incomingOpacity: state.progress,
    ...(dipColor ? { dip: { color: dipColor, opacity: 1 - state.progress } } : {}),
    outgoingOpacity: state.type === 'dissolve' ? 1 : 1 - state.progress,
  };
}
