// The editor's transport and view state beside the timeline's edit state: tool, In/Out marks, shuttle
// rate, playback and play-around ranges, snapping and follow, and the numbered playback and zoom
// requests the preview monitor and the timeline panel carry out. Like the edit state it is one record
// read and written synchronously, so two actions in one tick see each other's effects.
import { makeTimelineMarks, type TimelineMarks } from '../timeline/marks/timelineMarks.ts';

export type TimelineTool = 'select' | 'razor' | 'single-trim' | 'ripple' | 'roll' | 'slip' | 'slide';

export type PlaybackAction = 'play' | 'reverse' | 'toggle' | 'pause' | 'step';

export interface PlaybackRequest {
  readonly id: number;
  readonly action: PlaybackAction;
  readonly frameDelta: number;
  readonly playbackRate: number;
}

export type ZoomRequest =
  | { readonly id: number; readonly type: 'delta'; readonly delta: number }
  | { readonly id: number; readonly type: 'step'; readonly direction: 'in' | 'out' }
  | { readonly id: number; readonly type: 'fit'; readonly startFrame: number; readonly endFrame: number };

export interface PlaybackRange {
  readonly inFrame: number;
  readonly outFrame: number;
  readonly loop: boolean;
}

/** The cut between two clips of one track chosen for rolling with the arrow keys. */
export interface RollEditPoint {
  /** The panel's name for the cut, kept so the panel can show it chosen again. */
  readonly key?: string;
  readonly leftClipId: string;
  readonly rightClipId: string;
  readonly trackId: string;
}

/** The program's sound level as the preview monitor measures it: overall and per side, and clipping. */
export interface AudioMeter {
  readonly level: number;
  readonly peak: number;
  readonly leftLevel: number;
  readonly rightLevel: number;
  readonly leftPeak: number;
  readonly rightPeak: number;
  readonly clipping: boolean;
}

export interface EditorViewState {
  tool: TimelineTool;
  /** Set by the timeline panel when a cut is chosen; the arrow keys then roll it. */
  rollEditPoint: RollEditPoint | undefined;
  marks: TimelineMarks;
  /** Signed: positive forward, negative reverse, 0 before any shuttle. */
  shuttleRate: number;
  /** The page's own belief of the play state. */
  isPlaying: boolean;
  playbackRate: number;
  playbackRange: PlaybackRange | undefined;
  playAroundStop: number | undefined;
  playbackRequest: PlaybackRequest | undefined;
  zoomRequest: ZoomRequest | undefined;
  pixelsPerSecond: number;
  snapEnabled: boolean;
  followPlayhead: boolean;
  /** Guides the preview draws over the picture, and whether objects dragged there snap to them. */
  previewGuides: { centerPoint: boolean; crosshair: boolean; thirdGrid: boolean };
  magneticSnap: boolean;
  monitorMode: 'timeline' | 'source';
  sourceEditMode: 'insert' | 'overwrite';
  /** The marker ids shown in the batch-delete preview, while it is open. */
  markerDeletionIds: readonly string[] | undefined;
  /** The last meter reading that moved by 0.01 or more (or flipped clipping); nothing before the first. */
  audioMeter: AudioMeter | undefined;
  /** The latest request to retype a title on the monitor; the monitor opens its inline editor once per id. */
  inlineTextEditRequest: { readonly id: number; readonly clipId: string } | undefined;
}

export function initialEditorViewState(): EditorViewState {
  return {
    tool: 'select',
    rollEditPoint: undefined,
    marks: makeTimelineMarks(null, null),
    shuttleRate: 0,
    isPlaying: false,
    playbackRate: 0,
    playbackRange: undefined,
    playAroundStop: undefined,
    playbackRequest: undefined,
    zoomRequest: undefined,
    pixelsPerSecond: 96,
    snapEnabled: true,
    followPlayhead: true,
    previewGuides: { centerPoint: true, crosshair: true, thirdGrid: true },
    magneticSnap: true,
    monitorMode: 'timeline',
    sourceEditMode: 'overwrite',
    markerDeletionIds: undefined,
    audioMeter: undefined,
    inlineTextEditRequest: undefined,
  };
}
