// The sound handles' edits as actions of the editor's registry: set a clip's volume, set or remove
// one of its fades. A request that does not read as one is ignored.
import { serviceAction } from '../../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from '../../actions/types.ts';
import { commitClipFade, commitClipVolume, readClipFadeRequest, readClipVolumeRequest } from './audioHandleCommands.ts';

const timelineAction = serviceAction('timeline');

export const audioHandleActions: readonly ActionRecord[] = [
  timelineAction({
    id: 'timeline_clip_volume',
    label: '調整片段音量',
    run: (timeline, args) => {
      const request = readClipVolumeRequest(args);
      if (request) commitClipVolume(timeline.context, request);
    },
  }),
  timelineAction({
    id: 'timeline_clip_fade',
    label: '調整片段淡入淡出',
    run: (timeline, args) => {
      const request = readClipFadeRequest(args);
      if (request) commitClipFade(timeline.context, request);
    },
  }),
];
