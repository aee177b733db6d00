// The timeline's edit operations as actions: each wraps one command of the timeline edit commands,
// which refuse with a status message when they cannot act.
import type { TimelineEditCommands } from '../timeline/commands/index.ts';
import { numberArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord, KeyBinding } from './types.ts';

/** An action that needs the timeline edit commands and is disabled without them. */
const timelineAction = serviceAction('timeline');

/** Left and right (or up and down) bindings that pass a signed step, ten times larger with Shift. */
function steppedKeys(modifier: string, back: string, forward: string, key: string): readonly KeyBinding[] {
  return [
    { chord: `${modifier}+${back}`, args: { [key]: -1 } },
    { chord: `${modifier}+${forward}`, args: { [key]: 1 } },
    { chord: `${modifier}+shift+${back}`, args: { [key]: -10 } },
    { chord: `${modifier}+shift+${forward}`, args: { [key]: 10 } },
  ];
}

const hasSelection = (timeline: TimelineEditCommands): boolean => {
  const { selectedClipId, selectedClipIds } = timeline.context.state;
  return selectedClipIds.length > 0 || selectedClipId !== '';
};

export const editActions: readonly ActionRecord[] = [
  timelineAction({
    id: 'undo',
    label: '復原',
    keys: [{ chord: 'cmd+z' }],
    menu: [{ event: 'edit-undo-requested' }],
    enabled: (timeline) => timeline.context.state.history.past.length > 0,
    run: (timeline) => timeline.handleUndo(),
  }),
  timelineAction({
    id: 'redo',
    label: '重做',
    keys: [{ chord: 'cmd+shift+z' }, { chord: 'cmd+y' }],
    menu: [{ event: 'edit-redo-requested' }],
    enabled: (timeline) => timeline.context.state.history.future.length > 0,
    run: (timeline) => timeline.handleRedo(),
  }),
  timelineAction({
    id: 'delete',
    label: '刪除（留空隙）',
    keys: [{ chord: 'backspace' }],
    run: (timeline) => timeline.handleDeleteSelectedClip(),
  }),
  timelineAction({
    id: 'ripple_delete',
    label: '漣漪刪除',
    keys: [{ chord: 'shift+backspace' }, { chord: 'alt+backspace' }],
    run: (timeline) => {
      const gap = timeline.context.state.selectedGap;
      if (gap) timeline.handleRippleDeleteTimelineGap(gap);
      else timeline.handleRippleDeleteSelectedClip();
    },
  }),
  timelineAction({
    id: 'ripple_trim_start',
    label: '漣漪修剪前段到播放頭',
    keys: [{ chord: 'q' }],
    run: (timeline) => timeline.handleRippleTrimSelectedClipsToPlayhead('start'),
  }),
  timelineAction({
    id: 'ripple_trim_end',
    label: '漣漪修剪後段到播放頭',
    keys: [{ chord: 'w' }],
    run: (timeline) => timeline.handleRippleTrimSelectedClipsToPlayhead('end'),
  }),
  timelineAction({
    id: 'trim_start',
    label: '修剪前段到播放頭',
    keys: [{ chord: 'bracketleft' }],
    run: (timeline) => timeline.handleTrimSelectedClipsToPlayhead('start'),
  }),
  timelineAction({
    id: 'trim_end',
    label: '修剪後段到播放頭',
    keys: [{ chord: 'bracketright' }],
    run: (timeline) => timeline.handleTrimSelectedClipsToPlayhead('end'),
  }),
  timelineAction({
    id: 'toggle_transition',
    label: '加／移除轉場',
    keys: [{ chord: 'shift+t' }],
    run: (timeline) => timeline.handleToggleTransitionAtPlayhead(),
  }),
  timelineAction({
    id: 'close_gap',
    label: '合併空隙',
    keys: [{ chord: 'g' }],
    run: (timeline) => timeline.handleCloseGapAtPlayhead(),
  }),
  timelineAction({
    id: 'insert_gap',
    label: '插入空白',
    keys: [{ chord: 'shift+g' }],
    run: (timeline) => void timeline.handleInsertGapAtPlayhead(),
  }),
  timelineAction({
    id: 'copy_clips',
    label: '拷貝片段',
    keys: [{ chord: 'cmd+c' }],
    enabled: hasSelection,
    run: (timeline) => timeline.handleCopySelectedClips(),
  }),
  timelineAction({
    id: 'paste_clips',
    label: '貼上片段',
    keys: [{ chord: 'cmd+v' }],
    enabled: (timeline) => timeline.context.state.clipClipboard !== undefined,
    run: (timeline) => timeline.handlePasteClipClipboard(),
  }),
  timelineAction({
    id: 'duplicate_clips',
    label: '製作副本',
    keys: [{ chord: 'cmd+d' }],
    menu: [{ event: 'edit-duplicate-requested' }],
    enabled: hasSelection,
    run: (timeline) => timeline.handleDuplicateSelectedClips(),
  }),
  timelineAction({
    id: 'blade_at_playhead',
    label: '在播放頭切開',
    keys: [{ chord: 'cmd+b' }],
    menu: [{ event: 'timeline-blade-requested' }],
    run: (timeline) => timeline.handleBladeAtPlayhead(),
  }),
  timelineAction({
    id: 'blade_all_tracks_at_playhead',
    label: '在播放頭切開全部軌道',
    keys: [{ chord: 'cmd+shift+k', menuOnly: true }],
    menu: [{ event: 'timeline-blade-all-requested' }],
    run: (timeline) => timeline.handleBladeAllTracksAtPlayhead(),
  }),
  timelineAction({
    id: 'nudge_clips',
    label: '微移選取片段',
    keys: steppedKeys('alt', 'left', 'right', 'frames'),
    enabled: hasSelection,
    run: (timeline, args) => timeline.handleNudgeSelectedClips(numberArg(args, 'frames', 1)),
  }),
  timelineAction({
    id: 'move_clips_to_adjacent_track',
    label: '移到相鄰軌道',
    keys: [
      { chord: 'alt+up', args: { direction: -1 } },
      { chord: 'alt+down', args: { direction: 1 } },
    ],
    enabled: hasSelection,
    run: (timeline, args) => timeline.handleMoveSelectedClipsToAdjacentTrack(numberArg(args, 'direction', 1)),
  }),
  timelineAction({
    id: 'slip_clips',
    label: '外滑選取片段',
    keys: steppedKeys('alt', 'bracketleft', 'bracketright', 'frames'),
    enabled: hasSelection,
    run: (timeline, args) => timeline.handleSlipSelectedClips(numberArg(args, 'frames', 1)),
  }),
  timelineAction({
    id: 'slide_clips',
    label: '內滑選取片段',
    keys: [
      { chord: 'shift+s', args: { frames: -1 } },
      { chord: 's', args: { frames: 1 } },
    ],
    enabled: hasSelection,
    run: (timeline, args) => timeline.handleSlideSelectedClips(numberArg(args, 'frames', 1)),
  }),
  timelineAction({
    id: 'roll_edit',
    label: '滾動播放頭的剪接點',
    keys: [
      { chord: 'shift+r', args: { frames: -1 } },
      { chord: 'r', args: { frames: 1 } },
    ],
    run: (timeline, args) => timeline.handleRollEditAtPlayhead(numberArg(args, 'frames', 1)),
  }),
];
