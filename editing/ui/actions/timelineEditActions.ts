// The timeline's pointer edits as actions: clip drags, trim-tool drags, edit point rolls and
// selection trims. The panel dispatches them when a drag is released, with the drag's request; the
// Agent bus may send the same requests. Each replays the request on the current document and commits
// it as one undo step; a request that does not read as one is ignored.
import { createDragCommands, readClipDragRequest, readEditPointRollRequest, readSelectionTrimCommand, readTrimToolRequest } from '../timeline/drag/dragCommands.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from './types.ts';

const timelineAction = serviceAction('timeline');

export const timelineEditActions: readonly ActionRecord[] = [
  timelineAction({
    id: 'timeline_clip_drag',
    label: '拖曳片段',
    run: (timeline, args) => {
      const request = readClipDragRequest(args);
      if (request) createDragCommands(timeline.context).commitClipDrag(request);
    },
  }),
  timelineAction({
    id: 'timeline_trim_tool_drag',
    label: '修剪工具拖曳',
    run: (timeline, args) => {
      const request = readTrimToolRequest(args);
      if (request) createDragCommands(timeline.context).commitTrimTool(request);
    },
  }),
  timelineAction({
    id: 'timeline_edit_point_roll',
    label: '滾動剪接點',
    run: (timeline, args) => {
      const request = readEditPointRollRequest(args);
      if (request) createDragCommands(timeline.context).commitEditPointRoll(request);
    },
  }),
  timelineAction({
    id: 'timeline_selection_trim',
    label: '一起修剪選取片段',
    run: (timeline, args) => {
      const request = readSelectionTrimCommand(args);
      if (request) createDragCommands(timeline.context).commitSelectionTrim(request);
    },
  }),
];
