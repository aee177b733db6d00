// The transition layer's edits as actions of the editor's registry: set (or remove) one clip edge's
// transition, and put one transition on every cut of a track.
import { textArg } from '../../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../../pages/ground/actions/serviceAction.ts';
import type { ClipTransition } from '../../../../project/ui/model/clipParts.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import type { ActionRecord } from '../../actions/types.ts';

const timelineAction = serviceAction('timeline');

export const SET_TRANSITION = 'timeline_set_transition';
export const APPLY_TRANSITION_TO_TRACK = 'timeline_apply_transition_to_track';

const transitionArg = (value: unknown): ClipTransition | undefined =>
  isRecord(value) && typeof value.type === 'string' && typeof value.durationFrames === 'number' ? (value as unknown as ClipTransition) : undefined;

export const transitionActions: readonly ActionRecord[] = [
  timelineAction({
    id: SET_TRANSITION,
    label: '設定轉場',
    run: (timeline, args) => {
      const clipId = textArg(args, 'clipId');
      if (clipId !== undefined) timeline.handleSetClipTransition(clipId, transitionArg(args.transition), args.edge === 'out' ? 'out' : 'in');
    },
  }),
  timelineAction({
    id: APPLY_TRANSITION_TO_TRACK,
    label: '轉場套用到整軌',
    run: (timeline, args) => {
      const trackId = textArg(args, 'trackId');
      const transition = transitionArg(args.transition);
      if (trackId !== undefined && transition) timeline.handleApplyTransitionToTrack(trackId, transition);
    },
  }),
];
