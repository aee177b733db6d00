// What the timeline panel is given by its host and what it calls back. The host (the editor) owns the
// document, the selection, the playhead and the view switches; the panel keeps view and gesture state.
import type { SourceDragView } from '../drops/sourcePointerDrag.ts';
import type { MouseEvent as ReactMouseEvent } from 'react';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { Marker } from '../../../../project/ui/model/markers.ts';
import type { Clip } from '../ops/types.ts';
import type { TrackGap } from '../ops/index.ts';
import type { TimelineFinderDrop } from './finderDrop.ts';
import type { EditPoint } from './model/selection.ts';
import type { AudioMeterLevels, TrackStatePatch } from './model/trackHeader.ts';

export type TimelineTool = 'select' | 'razor' | 'single-trim' | 'ripple' | 'roll' | 'slip' | 'slide';
export type SourceEditMode = 'insert' | 'overwrite';

/** A zoom the host asks for; each new id is carried out once. Any type but delta and step fits. */
export interface TimelineZoomRequest {
  readonly id: number;
  readonly type: string;
  readonly delta?: number;
  readonly direction?: 'in' | 'out';
  readonly startFrame?: number;
  readonly endFrame?: number;
}

export interface SelectedRollEditPoint {
  readonly key: string;
  readonly leftClipId: string;
  readonly rightClipId: string;
  readonly trackId: string;
}

export type ClipPart = 'body' | 'trim-start' | 'trim-end';

/** A press on a clip block or edge handle that starts a drag: handed to the host's drag handling. */
export interface ClipPointerDown {
  readonly event: ReactMouseEvent;
  readonly clip: Clip;
  readonly part: ClipPart;
  readonly laneWidth: number;
  readonly durationFrames: number;
}

/** A press on an edit point's roll handle or on one side of it (single-side trim): starts that drag. */
export interface EditPointPointerDown {
  readonly event: ReactMouseEvent;
  readonly trackId: string;
  readonly point: EditPoint;
  readonly kind: 'roll' | 'left' | 'right';
  readonly laneWidth: number;
  readonly durationFrames: number;
}

/** A right click the panel resolved to what lies under the pointer. */
export type TimelineContextRequest =
  | { readonly kind: 'clip'; readonly clip: Clip; readonly frame: number; readonly x: number; readonly y: number }
  | { readonly kind: 'gap'; readonly gap: TrackGap; readonly x: number; readonly y: number }
  | { readonly kind: 'track'; readonly trackId: string; readonly x: number; readonly y: number };

export interface TimelineToolbarCallbacks {
  readonly onTimelineToolChange?: (tool: TimelineTool) => void;
  readonly onSelectClipsAfterPlayhead?: () => void;
  readonly onSplitSelectedClip?: () => void;
  readonly onBladeAllTracks?: () => void;
  readonly onAddTextClip?: () => void;
  readonly onAddMarker?: () => void;
  readonly onUndo?: () => void;
  readonly onRedo?: () => void;
  readonly onOpenCommandPalette?: () => void;
  /** The "✦ AI 工作台" button. */
  readonly onOpenAiWorkbench?: () => void;
  readonly onSourceEditModeChange?: (mode: SourceEditMode) => void;
  readonly onToggleRippleDelete?: () => void;
  readonly onMarkTimelineIn?: () => void;
  readonly onMarkTimelineOut?: () => void;
  readonly onSnapEnabledChange?: (enabled: boolean) => void;
  readonly onFollowPlayheadEnabledChange?: (enabled: boolean) => void;
  readonly onPremiereSync?: () => void;
  readonly onAfterEffectsSync?: () => void;
}

export interface TimelinePanelProps extends TimelineToolbarCallbacks {
  readonly project: ProjectDocument;
  readonly audioMeter?: AudioMeterLevels;
  readonly playheadFrame: number;
  readonly selectedClipId: string | null;
  readonly selectedClipIds: readonly string[];
  readonly selectedRollEditPoint?: SelectedRollEditPoint | null;
  readonly followPlayheadEnabled: boolean;
  readonly snapEnabled: boolean;
  readonly timelineTool: TimelineTool;
  readonly timelineInFrame?: number | null;
  readonly timelineOutFrame?: number | null;
  readonly timelineZoomRequest?: TimelineZoomRequest | null;
  readonly sourceEditMode: SourceEditMode;
  readonly rippleDeleteEnabled: boolean;
  readonly playheadTargetClipId?: string | null;
  readonly voiceoverRecordingTrackId?: string | null;
  /** Drawn above the title row. */
  readonly sequenceTabs?: React.ReactNode;

  readonly onSelectClip: (clipId: string) => void;
  readonly onSelectClips: (clipIds: readonly string[]) => void;
  readonly onSelectTrackClips: (trackId: string, additive: boolean) => void;
  readonly onPlayheadChange: (frame: number) => void;
  readonly onTimelineRangeChange?: (range: { inFrame: number; outFrame: number }) => void;
  readonly onMarkerFrameChange?: (markerId: string, frame: number) => void;
  readonly onAddMarkerAtFrame?: (frame: number) => void;
  readonly onDeleteMarker?: (markerId: string) => void;
  readonly onTimelineZoomChange?: (pixelsPerSecond: number) => void;
  readonly onTrackStateChange: (trackId: string, patch: TrackStatePatch) => void;
  readonly onTimelineGapSelectionChange?: (gap: null) => void;
  readonly onRollEditPointSelectionChange?: (point: SelectedRollEditPoint | null) => void;
  readonly onBladeClipAtFrame?: (clipId: string, frame: number, allTracks: boolean) => void;
  readonly onOpenTextStudio?: (clipId: string) => void;
  readonly onOpenSequence?: (sequenceId: string) => void;
  readonly onVoiceoverRecord?: (trackId: string) => void;

  /** Drags of blocks and edges; without it a press only selects. */
  readonly onClipPointerDown?: (press: ClipPointerDown) => void;
  /** Drags of edit points: rolls and single-side trims; without it a press only selects the point. */
  readonly onEditPointPointerDown?: (press: EditPointPointerDown) => void;
  /** Appends an entry to the page's diagnostics (the drawn window, the zoom). */
  readonly logDiagnostic?: (type: string, text: string) => void;
  /** Files dragged from the file manager: the panel gives it its geometry and draws its preview. */
  readonly finderDrop?: TimelineFinderDrop;
  /** A pointer drag of source material: where it would land, and whether the new-track zone is offered. */
  readonly sourceDrag?: SourceDragView;
  /** Right clicks on blocks, empty lanes and headers. */
  readonly onTimelineContextMenu?: (request: TimelineContextRequest) => void;
  /** Draws the hint bar under the tracks in place of the plain one, given the panel's message and whether it is still fresh. */
  readonly renderHintBar?: (message: string, fresh: boolean) => React.ReactNode;
  /** Receives the panel's message setter, so gestures the host runs report through the panel's one message. */
  readonly messageSink?: { current: ((text: string) => void) | null };
  /** Drawn inside the panel over everything: what a drag in progress shows. */
  readonly dragOverlay?: React.ReactNode;
}

export type { AudioMeterLevels, EditPoint, Marker, TrackStatePatch };
