// One track row: its header and its lane with the clip blocks that are worth drawing, the gap marks
// of the main video row and the roll edit handles of the select tool.
import { memo, useCallback, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { clipEndFrame, clipTimelineFrames } from '../../../../project/ui/model/clipTiming.ts';
import type { TimeDisplayMode } from '../../../../project/ui/model/timeDisplay.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';
import type { Clip } from '../ops/types.ts';
import { AudioClipFadeBars } from '../strips/AudioClipFadeBars.tsx';
import { TextMotionRangeBars } from '../strips/TextMotionRangeBars.tsx';
import { ClipBlockStrips } from '../strips/ClipBlockStrips.tsx';
import { linkInfoSource } from '../strips/model/badges.ts';
import type { FinderDropPreview, FinderImportPending } from './finderDrop.ts';
import type { SourceDragPreview } from '../drops/sourcePointerDrag.ts';
import { SourceDropPreviewBlock } from '../drops/SourceDragMarks.tsx';
import type { TransitionPlacement } from '../../../../project/ui/model/transitionPairing.ts';
import { TransitionCutLayer } from '../transitions/TransitionCutLayer.tsx';
import { ClipTransitionBadge } from '../transitions/ClipTransitionBadge.tsx';
import { transitionBadgeShown } from '../transitions/transitionCuts.ts';

const NO_TRANSITIONS: readonly TransitionPlacement[] = [];
import type { FrameWindow } from './model/geometry.ts';
import { drawnTrackClips, rowGaps, trackEditPoints, type EditPoint } from './model/selection.ts';
import { editSnapPoints, snapFrame, snapThresholdFrames, SNAP_THRESHOLD_PX } from './model/snapping.ts';
import { trackKindLabel, type TrackStatePatch } from './model/trackHeader.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { hasTextSound, textSoundLabel } from '../../../../pages/ui/textSound/index.ts';
import { TrackHeader } from './TrackHeader.tsx';
import type { ClipPart, SelectedRollEditPoint, TimelineTool } from './types.ts';
import { formatTimelineTime, useTimeDisplayMode } from '../../../../project/ui/state/useTimeDisplay.ts';

const FALLBACK_HEIGHT = { audio: 44, other: 62 };

/** The roll handles' tooltip, worked out once: a scroll draws many handles. */
const ROLL_TITLE = shortcutText('滾動剪接點：左右拖＝前一段結尾、後一段開頭一起移（總長不變）；點一下後 ←／→ 移一格、⇧←／⇧→ 移十格');

/** What every row shares; one object per panel render so rows redraw only when it changes. */
export interface TrackRowShared {
  readonly allClips: readonly Clip[];
  readonly assets: ReadonlyMap<string, Asset>;
  readonly durationFrames: number;
  readonly fps: number;
  readonly pixelsPerSecond: number;
  readonly window: FrameWindow;
  readonly selectedIds: ReadonlySet<string>;
  readonly primaryId: string | null;
  readonly playheadFrame: number;
  readonly playheadTargetClipId: string | null;
  readonly snapEnabled: boolean;
  readonly tool: TimelineTool;
  readonly markerFrames: readonly number[];
  readonly mainVideoTrackId: string;
  readonly selectedRollKey: string | null;
  readonly recordingTrackId: string | null;
  readonly onClipClick: (event: ReactMouseEvent, clip: Clip) => void;
  readonly onClipDoubleClick: (clip: Clip) => void;
  readonly onClipMouseDown: (event: ReactMouseEvent, clip: Clip, part: ClipPart, laneWidth: number, razorFrame: number | null) => void;
  readonly onClipContextMenu: (event: ReactMouseEvent, clip: Clip, frame: number) => void;
  readonly onLaneContextMenu: (event: ReactMouseEvent, trackId: string, frame: number) => void;
  readonly onTrackContextMenu: (trackId: string, x: number, y: number) => void;
  readonly onSelectTrackClips: (trackId: string, additive: boolean) => void;
  readonly onTrackStateChange: (trackId: string, patch: TrackStatePatch) => void;
  readonly onVoiceoverRecord?: (trackId: string) => void;
  readonly onRollEditPointSelect: (point: SelectedRollEditPoint) => void;
  readonly onEditPointMouseDown: (event: ReactMouseEvent, trackId: string, point: EditPoint, kind: 'roll' | 'left' | 'right', laneWidth: number) => void;
}

interface RazorPreview {
  readonly clipId: string;
  readonly frame: number;
  readonly snapped: boolean;
}

function clipLabel(clip: Clip): string {
  return clip.label || clip.id;
}

/** The razor frame under the pointer inside a block, snapped to points strictly inside the clip. */
function razorFrameAt(event: ReactMouseEvent, clip: Clip, shared: TrackRowShared, laneWidth: number): RazorPreview {
  const block = (event.currentTarget as HTMLElement).getBoundingClientRect();
  const length = clipTimelineFrames(clip);
  const x = Math.min(block.width, Math.max(0, event.clientX - block.left));
  const raw = clip.timelineStartFrame + Math.round((length * x) / Math.max(1, block.width));
  if (!shared.snapEnabled || event.ctrlKey) return { clipId: clip.id, frame: raw, snapped: false };
  const end = clipEndFrame(clip);
  const points = [...editSnapPoints(shared.allClips, [], shared.playheadFrame), ...shared.markerFrames].filter((point) => point > clip.timelineStartFrame && point < end);
  const frame = snapFrame(raw, points, snapThresholdFrames(SNAP_THRESHOLD_PX, laneWidth, shared.durationFrames));
  return { clipId: clip.id, frame, snapped: frame !== raw || points.includes(frame) };
}

/** A place on the lane: frames times the share of the lane one frame takes (set on the content). */
export function lanePosition(frames: number): string {
  return `calc(var(--timeline-frame-share) * ${frames})`;
}

/** What a block does on presses and pointer moves; one object per row, reading the latest row state. */
interface ClipBlockHandlers {
  readonly click: (event: ReactMouseEvent, clip: Clip) => void;
  readonly doubleClick: (clip: Clip) => void;
  readonly mouseDown: (event: ReactMouseEvent, clip: Clip) => void;
  readonly razorMove: (event: ReactMouseEvent, clip: Clip) => void;
  readonly razorLeave: () => void;
  readonly contextMenu: (event: ReactMouseEvent, clip: Clip) => void;
}

// A block draws from its own clip and states only, and sits on the lane through the content's frame
// share, so a zoom or a scroll that keeps a block in the window does not draw it again.
const ClipBlock = memo(function ClipBlock({
  clip,
  trackType,
  mode,
  fps,
  selected,
  primary,
  playheadTarget,
  razorTool,
  razor,
  handlers,
  asset,
  trackLocked,
  linked,
  linkedAudio,
  syncOffset,
  soundName,
}: {
  readonly clip: Clip;
  /** The name of the clip's text sound, when it has one switched on. */
  readonly soundName?: string;
  readonly trackType: string;
  readonly asset: Asset | undefined;
  readonly trackLocked: boolean;
  readonly linked: boolean;
  readonly linkedAudio: boolean;
  readonly syncOffset: number;
  readonly mode: TimeDisplayMode;
  readonly fps: number;
  readonly selected: boolean;
  readonly primary: boolean;
  readonly playheadTarget: boolean;
  readonly razorTool: boolean;
  readonly razor: RazorPreview | null;
  readonly handlers: ClipBlockHandlers;
}) {
  const length = clipTimelineFrames(clip);
  const disabled = clip.disabled === true;
  const label = clipLabel(clip);
  const classes = [
    'timeline-clip',
    `is-${trackType}`,
    typeof clip.text === 'string' ? '' : 'is-media',
    selected ? 'selected' : '',
    primary ? 'selected-primary' : '',
    disabled ? 'disabled' : '',
    length === 0 ? 'is-empty' : '',
    !selected && playheadTarget ? 'is-playhead-target' : '',
  ]
    .filter(Boolean)
    .join(' ');
  return (
    <button
      type="button"
      className={classes}
      style={{ left: lanePosition(clip.timelineStartFrame), width: lanePosition(length) }}
      aria-label={`${label} ${selected ? '已選取' : '未選取'}`}
      aria-pressed={selected}
      title={label}
      data-clip-id={clip.id}
      data-timeline-start-frame={clip.timelineStartFrame}
      data-timeline-end-frame={clip.timelineStartFrame + length}
      data-primary-selected={primary ? 'true' : 'false'}
      data-selected={selected ? 'true' : 'false'}
      onClick={(event) => handlers.click(event, clip)}
      onDoubleClick={() => handlers.doubleClick(clip)}
      onMouseDown={(event) => handlers.mouseDown(event, clip)}
      onMouseMove={razorTool ? (event) => handlers.razorMove(event, clip) : undefined}
      onMouseLeave={razorTool ? handlers.razorLeave : undefined}
      onContextMenu={(event) => handlers.contextMenu(event, clip)}
    >
      <span className="timeline-clip-trim is-start" data-trim-edge="trim-start" title="拖：修剪 In 開頭；多選時一起調整（碰到邊界會停）；Shift＋拖：波紋" />
      <ClipBlockStrips
        clip={clip}
        asset={asset}
        trackType={trackType}
        trackLocked={trackLocked}
        selected={selected}
        clipFrames={length}
        linked={linked}
        linkedAudio={linkedAudio}
        syncOffset={syncOffset}
      />
      {typeof clip.colorLabel === 'string' && clip.colorLabel !== '' && (
        <span className={`timeline-clip-color-label is-${clip.colorLabel}`} data-color-label={clip.colorLabel} aria-hidden="true" />
      )}
      <span className="timeline-clip-label">
        {label}
        {disabled && <span className="timeline-clip-disabled-suffix">（已停用）</span>}
      </span>
      {soundName !== undefined && (
        <span className="timeline-clip-sound-mark" role="img" aria-label="這張字卡有音效" title={`音效：${soundName}（跟著字卡走，匯出會混進聲音）`}>
          ♪
        </span>
      )}
      <span className="timeline-clip-trim is-end" data-trim-edge="trim-end" title="拖：修剪 Out 結尾；多選時一起調整（碰到邊界會停）；Shift＋拖：波紋" />
      {razor && (
        <span
          className={`timeline-razor-line${razor.snapped ? ' is-snapped' : ''}`}
          style={{ left: `${((razor.frame - clip.timelineStartFrame) / Math.max(1, length)) * 100}%` }}
        >
          切在 {formatTimelineTime(razor.frame, fps, mode)}
        </span>
      )}
    </button>
  );
});

/** Files dragged over the row: where they would land and how (insert or overwrite). */
function FinderDropMarker({
  preview,
  shared,
  mode,
  labelRight,
}: {
  readonly preview: FinderDropPreview;
  readonly shared: TrackRowShared;
  readonly mode: TimeDisplayMode;
  readonly labelRight: boolean;
}) {
  const insert = preview.editMode === 'insert';
  return (
    <span className={`timeline-finder-drop-marker is-${preview.editMode}`} style={{ left: lanePosition(preview.frame) }} data-frame={preview.frame}>
      <span className={`timeline-finder-drop-label${labelRight ? ' is-right' : ''}`}>
        {`${insert ? '插入：後面往後推' : '覆蓋：蓋掉底下的片段'} · ${formatTimelineTime(preview.frame, shared.fps, mode)}\u3000${shortcutText('按住 ⌘ 改成')}${insert ? '覆蓋' : '插入'}`}
      </span>
    </span>
  );
}

/** A drop being imported: a block of three seconds a file where its clips will go. */
function FinderImportBlock({ pending, shared }: { readonly pending: FinderImportPending; readonly shared: TrackRowShared }) {
  const d = Math.max(1, shared.durationFrames);
  const frames = Math.min(Math.round(shared.fps * 3) * Math.max(1, pending.names.length), Math.max(0, d - pending.frame));
  const count = pending.names.length;
  return (
    <span className="timeline-finder-import" style={{ left: lanePosition(pending.frame), width: lanePosition(frames) }} role="status" aria-label="素材匯入中">
      <span className="timeline-finder-import-spinner" aria-hidden="true" />
      <span className="timeline-finder-import-text">
        匯入中…{count > 1 ? `（${count} 個檔案）` : ''}
        {pending.names[0] ?? ''}
      </span>
    </span>
  );
}

export interface TrackRowProps {
  readonly track: Track;
  readonly trackClips: readonly Clip[];
  readonly shared: TrackRowShared;
  readonly finderPreview?: FinderDropPreview | null;
  /** The drop marker's label goes right of it (near the start of the lane's shown part). */
  readonly finderLabelRight?: boolean;
  readonly finderPending?: FinderImportPending | null;
  /** Where source material dragged with the pointer would land on this row. */
  readonly sourcePreview?: SourceDragPreview | null;
  /** The transitions that play on this row. */
  readonly transitions?: readonly TransitionPlacement[];
}

export const TrackRow = memo(function TrackRow({
  track,
  trackClips,
  shared,
  finderPreview = null,
  finderLabelRight = false,
  finderPending = null,
  sourcePreview = null,
  transitions = NO_TRANSITIONS,
}: TrackRowProps) {
  const mode = useTimeDisplayMode();
  const rowRef = useRef<HTMLDivElement>(null);
  const laneRef = useRef<HTMLDivElement>(null);
  const [liveHeight, setLiveHeight] = useState<number | null>(null);
  const [razor, setRazor] = useState<RazorPreview | null>(null);
  const laneWidth = useCallback(() => laneRef.current?.getBoundingClientRect().width ?? 0, []);
  const currentHeight = useCallback(() => {
    const measured = rowRef.current?.getBoundingClientRect().height ?? 0;
    return measured > 0 ? measured : track.type === 'audio' ? FALLBACK_HEIGHT.audio : FALLBACK_HEIGHT.other;
  }, [track.type]);

  const latestShared = useRef(shared);
  latestShared.current = shared;
  const handlers = useMemo<ClipBlockHandlers>(
    () => ({
      click: (event, clip) => latestShared.current.onClipClick(event, clip),
      doubleClick: (clip) => latestShared.current.onClipDoubleClick(clip),
      mouseDown: (event, clip) => {
        const current = latestShared.current;
        const part = (event.target as HTMLElement).dataset.trimEdge as ClipPart | undefined;
        const width = laneWidth();
        const frame = current.tool === 'razor' ? razorFrameAt(event, clip, current, width).frame : null;
        current.onClipMouseDown(event, clip, part ?? 'body', width, frame);
      },
      razorMove: (event, clip) => setRazor(razorFrameAt(event, clip, latestShared.current, laneWidth())),
      razorLeave: () => setRazor(null),
      contextMenu: (event, clip) => {
        event.preventDefault();
        event.stopPropagation();
        const current = latestShared.current;
        current.onClipContextMenu(event, clip, razorFrameAt(event, clip, { ...current, snapEnabled: false }, laneWidth()).frame);
      },
    }),
    [laneWidth],
  );

  const kindLabel = useMemo(() => trackKindLabel(track, trackClips, shared.assets), [track, trackClips, shared.assets]);
  const headerHandlers = useMemo(
    () => ({
      selectTrackClips: (trackId: string, additive: boolean) => latestShared.current.onSelectTrackClips(trackId, additive),
      contextMenu: (trackId: string, x: number, y: number) => latestShared.current.onTrackContextMenu(trackId, x, y),
      stateChange: (trackId: string, patch: TrackStatePatch) => latestShared.current.onTrackStateChange(trackId, patch),
      voiceoverRecord: (trackId: string) => latestShared.current.onVoiceoverRecord?.(trackId),
    }),
    [],
  );
  const drawn = drawnTrackClips(trackClips, shared.window, shared.selectedIds);
  // Clips whose transition no cut layer draws carry a badge of their own.
  const badgeProject = useMemo(
    () => (trackClips.some((clip) => clip.transition) ? { fps: shared.fps, tracks: [track], clips: trackClips, assets: [...shared.assets.values()] } : undefined),
    [trackClips, track, shared.fps, shared.assets],
  );
  const locked = track.locked === true;
  const storedHeight = typeof track.height === 'number' ? track.height : null;
  const height = liveHeight ?? storedHeight;
  const inWindow = (start: number, end: number) => start <= shared.window.end && end >= shared.window.start;
  // Worked out once per clip list: a zoom or a scroll only filters them by the window.
  const rowGapList = useMemo(() => rowGaps(trackClips), [trackClips]);
  const rowEditPoints = useMemo(() => trackEditPoints(trackClips), [trackClips]);
  const gaps = track.id === shared.mainVideoTrackId ? rowGapList.filter((gap) => inWindow(gap.startFrame, gap.endFrame)) : [];
  const pointsShown = (shared.tool === 'select' || shared.tool === 'single-trim') && !locked;
  const visiblePoints = pointsShown ? rowEditPoints.filter((point) => inWindow(point.frame, point.frame)) : [];
  const editPoints = shared.tool === 'select' ? visiblePoints : [];
  const trimPoints = shared.tool === 'single-trim' ? visiblePoints : [];
  const allSelected = trackClips.length > 0 && trackClips.every((clip) => shared.selectedIds.has(clip.id));
  const classes = [
    'timeline-track',
    `is-${track.type}`,
    locked ? 'locked' : '',
    track.muted ? 'muted' : '',
    track.solo ? 'solo' : '',
    track.targeted ? 'targeted' : '',
    height !== null ? 'has-custom-height' : '',
  ]
    .filter(Boolean)
    .join(' ');

  const laneFrame = (event: ReactMouseEvent) => {
    const rect = laneRef.current?.getBoundingClientRect();
    if (!rect) return 0;
    return Math.min(shared.durationFrames, Math.max(0, Math.round(((event.clientX - rect.left) / Math.max(1, rect.width)) * shared.durationFrames)));
  };

  return (
    <div ref={rowRef} className={classes} data-track-id={track.id} style={height !== null ? { height, minHeight: height } : undefined}>
      <TrackHeader
        track={track}
        kindLabel={kindLabel}
        clipCount={trackClips.length}
        allSelected={allSelected}
        recording={shared.recordingTrackId === track.id}
        currentHeight={currentHeight}
        onLiveHeight={setLiveHeight}
        onSelectTrackClips={headerHandlers.selectTrackClips}
        onContextMenu={headerHandlers.contextMenu}
        onStateChange={headerHandlers.stateChange}
        onVoiceoverRecord={shared.onVoiceoverRecord ? headerHandlers.voiceoverRecord : undefined}
      />
      <div
        ref={laneRef}
        className={`track-lane${finderPreview ? ' is-finder-drop-target' : ''}`}
        data-track-id={track.id}
        data-canvas-duration-frames={shared.durationFrames}
        data-snap-enabled={shared.snapEnabled ? 'true' : 'false'}
        data-playhead-frame={shared.playheadFrame}
        onContextMenu={(event) => {
          if ((event.target as HTMLElement).closest('.timeline-clip, .timeline-roll')) return;
          event.preventDefault();
          shared.onLaneContextMenu(event, track.id, laneFrame(event));
        }}
      >
        {gaps.map((gap) => {
          const length = gap.endFrame - gap.startFrame;
          const text = `空隙 ${formatTimelineTime(length, shared.fps, mode)}`;
          const wide = (length / shared.fps) * shared.pixelsPerSecond >= 64;
          return (
            <span
              key={gap.startFrame}
              className="timeline-gap is-gap-mark"
              style={{ left: lanePosition(gap.startFrame), width: lanePosition(length) }}
              title={`${text}（右鍵可關閉空隙）`}
            >
              {wide ? <span className="timeline-gap-label">{text}</span> : null}
            </span>
          );
        })}
        {drawn.map((clip) => {
          const link = linkInfoSource(shared.allClips).infoFor(clip.id);
          return (
            <ClipBlock
              key={clip.id}
              clip={clip}
              trackType={track.type}
              asset={shared.assets.get(clip.assetId)}
              trackLocked={locked}
              linked={link.linked}
              linkedAudio={link.hasLinkedAudio}
              syncOffset={link.syncOffset}
              mode={mode}
              fps={shared.fps}
              selected={shared.selectedIds.has(clip.id)}
              primary={shared.primaryId === clip.id}
              playheadTarget={shared.playheadTargetClipId === clip.id}
              razorTool={shared.tool === 'razor'}
              razor={razor?.clipId === clip.id ? razor : null}
              handlers={handlers}
              soundName={hasTextSound(clip) ? textSoundLabel(clip.textSound, [...shared.assets.values()]) : undefined}
            />
          );
        })}
        {track.type === 'audio' &&
          drawn.map((clip) => (
            <AudioClipFadeBars
              key={`fades:${clip.id}`}
              clip={clip}
              fps={shared.fps}
              left={lanePosition(clip.timelineStartFrame)}
              width={lanePosition(clipTimelineFrames(clip))}
              locked={locked}
            />
          ))}
        {track.type !== 'audio' &&
          drawn.map((clip) =>
            typeof clip.text === 'string' ? (
              <TextMotionRangeBars
                key={`motion:${clip.id}`}
                clip={clip}
                fps={shared.fps}
                left={lanePosition(clip.timelineStartFrame)}
                width={lanePosition(clipTimelineFrames(clip))}
                locked={locked}
              />
            ) : null,
          )}
        {drawn
          .filter((clip) => badgeProject && transitionBadgeShown(badgeProject, clip))
          .map((clip) => (
            <ClipTransitionBadge key={`transition-badge:${clip.id}`} clip={clip} left={lanePosition(clip.timelineStartFrame)} />
          ))}
        {track.type === 'video' && (
          <TransitionCutLayer trackId={track.id} placements={transitions} canvasFrames={shared.durationFrames} fps={shared.fps} locked={locked} window={shared.window} />
        )}
        {finderPending && <FinderImportBlock pending={finderPending} shared={shared} />}
        {finderPreview && <FinderDropMarker preview={finderPreview} shared={shared} mode={mode} labelRight={finderLabelRight} />}
        {sourcePreview && (
          <SourceDropPreviewBlock preview={sourcePreview} time={formatTimelineTime(sourcePreview.frame, shared.fps, mode)} labelRight={finderLabelRight} />
        )}
        {editPoints.map((point) => {
          const key = `${track.id}:${point.key}`;
          const selected = shared.selectedRollKey === key;
          const time = formatTimelineTime(point.frame, shared.fps, mode);
          const select = () => shared.onRollEditPointSelect({ key: point.key, leftClipId: point.leftClipId, rightClipId: point.rightClipId, trackId: track.id });
          return (
            <button
              key={point.key}
              type="button"
              className={`timeline-roll${selected ? ' selected' : ''}`}
              style={{ left: lanePosition(point.frame) }}
              aria-label={`${track.id.toUpperCase()} ${time} 剪接點${selected ? ' 已選取' : ''}`}
              title={ROLL_TITLE}
              data-frame={point.frame}
              onClick={select}
              onMouseDown={(event) => {
                if (event.button !== 0) return;
                event.currentTarget.focus();
                select();
                shared.onEditPointMouseDown(event, track.id, point, 'roll', laneWidth());
              }}
            />
          );
        })}
        {trimPoints.map((point) => {
          const id = track.id.toUpperCase();
          const sides = [
            { kind: 'left' as const, glyph: '‹', label: `${id} frame ${point.frame} 單邊修剪左側結束點`, title: '單邊修剪：只移動左側片段的結束點；右側與後面不動' },
            { kind: 'right' as const, glyph: '›', label: `${id} frame ${point.frame} 單邊修剪右側開始點`, title: '單邊修剪：只移動右側片段的開始點；左側與後面不動' },
          ];
          return sides.map(({ kind, glyph, label, title }) => (
            <button
              key={`${point.key}:${kind}`}
              type="button"
              className={`timeline-single-trim is-${kind}`}
              style={{ left: lanePosition(point.frame) }}
              aria-label={label}
              title={title}
              data-frame={point.frame}
              onMouseDown={(event) => {
                if (event.button !== 0) return;
                event.currentTarget.focus();
                shared.onRollEditPointSelect({ key: point.key, leftClipId: point.leftClipId, rightClipId: point.rightClipId, trackId: track.id });
                shared.onEditPointMouseDown(event, track.id, point, kind, laneWidth());
              }}
            >
              {glyph}
            </button>
          ));
        })}
      </div>
    </div>
  );
});
