// Moving, resizing and rotating a clip on the monitor as an action: the monitor's transform box
// dispatches it when a gesture ends (and for the double-press resets), the Agent bus may send the
// same request. The patch is written into the clip at the given frame and committed as one undo step.
import { readCornerQuad } from '../../../project/ui/tracking/model/trackedPath.ts';
import { perspectiveCorrectionFromQuad } from '../../../project/ui/tracking/model/followedTransform.ts';
import { applyPreviewTransform, readPreviewTransformRequest } from '../../../preview/ui/overlays/model/transformCommit.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from './types.ts';

const timelineAction = serviceAction('timeline');

export const previewTransformActions: readonly ActionRecord[] = [
  timelineAction({
    id: 'preview_transform_clip',
    label: '在預覽畫面調整物件',
    run: (timeline, args) => {
      const request = readPreviewTransformRequest(args);
      if (!request) return;
      const { state } = timeline.context;
      const clip = state.document.clips.find((candidate) => candidate.id === request.clipId);
      if (!clip) return;
      const next = applyPreviewTransform(clip, request, state.document);
      if (next === clip) return;
      const clips = state.document.clips.map((candidate) => (candidate === clip ? next : candidate));
      const selectedIds = state.selectedClipIds.length > 0 ? state.selectedClipIds : [clip.id];
      timeline.context.commitTimelineClips(clips, state.selectedClipId || clip.id, selectedIds);
    },
  }),
  timelineAction({
    id: 'preview_corner_pin_clip',
    label: '在預覽畫面調整透視四角',
    run: (timeline, args) => {
      const quad = readCornerQuad(args.quad);
      const { clipId, frame } = args;
      if (!quad || typeof clipId !== 'string' || typeof frame !== 'number' || !Number.isFinite(frame)) return;
      const { state } = timeline.context;
      const clip = state.document.clips.find((candidate) => candidate.id === clipId);
      if (!clip) return;
      const next = perspectiveCorrectionFromQuad(clip, state.document, frame, quad);
      if (next === clip) return;
      const clips = state.document.clips.map((candidate) => (candidate === clip ? next : candidate));
      timeline.context.commitTimelineClips(clips, clip.id, [clip.id]);
    },
  }),
];
