// The bottom strip of Text Studio: the card's own time with a ruler and scrubber, and one lane per
// phase (exit, enter, hold, text). Blocks move and resize with the pointer (previewed while dragging,
// written on release) or with the arrow keys (written at once).
import { useContext, useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type PointerEvent as ReactPointerEvent, type ReactElement } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import { formatTimecode } from '../../../../project/ui/model/timeDisplay.ts';
import { normalizeDynamicCaption } from '../../../../pages/ui/dynamicCaptions/dynamicCaption.ts';
import { CaptionTimingEditor } from '../../editors/index.ts';
import { StudioKeysContext } from '../studioPanel.ts';
import { studioMotionLabel } from '../motion/model/motionTypes.ts';
import {
  adjustSpan,
  draggedSpan,
  frameAtPointer,
  phaseSpan,
  rulerTicks,
  scrubberKeyFrame,
  STUDIO_PHASES,
  studioClipLength,
  writePhaseSpan,
  type PhaseSpan,
  type SpanMode,
  type StudioPhase,
} from './model/phaseSpan.ts';
import './StudioTimeline.css';

export interface StudioTimelineProps {
  readonly clip: Clip;
  readonly fps: number;
  /** The studio playhead, a timeline frame. */
  readonly frame: number;
  readonly playing: boolean;
  readonly onSeek: (frame: number) => void;
  readonly onTogglePlay: () => void;
  readonly onUpdateClip: (clip: Clip) => void;
  /** A temporary clip while a block is dragged; null ends the preview. */
  readonly onPreviewClip: (clip: Clip | null) => void;
  readonly onSelectTrack: (phase: StudioPhase) => void;
  /** The dynamic caption's selected word timing, shared with its options panel. */
  readonly selectedTimingIndex?: number;
  readonly onSelectedTimingIndexChange?: (index: number) => void;
}

interface BlockDrag {
  readonly pointerId: number;
  readonly phase: StudioPhase;
  readonly mode: SpanMode;
  readonly originX: number;
  readonly laneWidth: number;
  readonly span: PhaseSpan;
  readonly base: Clip;
}

const EDGE_TITLE = '拖曳；方向鍵逐格調整';
const SCRUBBER_TITLE = '點擊或拖曳定位播放頭；方向鍵逐格，Shift＋方向鍵十格';
const HINT = '拖時間尺預覽 · 拖效果移動 · 拖兩端改長度 · 空白鍵播放';

const percent = (frames: number, length: number): string => `${(Math.min(length, Math.max(0, frames)) / length) * 100}%`;
const clipStart = (clip: Clip): number => (Number.isFinite(clip.timelineStartFrame) ? clip.timelineStartFrame : 0);
const sameSpan = (a: PhaseSpan, b: PhaseSpan): boolean => a.start === b.start && a.end === b.end;

function phaseName(clip: Clip, phase: StudioPhase): string {
  if (phase === 'text') return typeof clip.text === 'string' ? clip.text : '';
  const record = phase === 'enter' ? clip.enterAnimation : phase === 'exit' ? clip.exitAnimation : clip.loopAnimation;
  return studioMotionLabel(isRecord(record) ? record.type : undefined);
}

function hasTimedCaption(clip: Clip): boolean {
  return isRecord(clip.dynamicCaption) && normalizeDynamicCaption(typeof clip.text === 'string' ? clip.text : '', clip.dynamicCaption).mode !== 'off';
}

export function StudioTimeline({
  clip,
  fps,
  frame,
  playing,
  onSeek,
  onTogglePlay,
  onUpdateClip,
  onPreviewClip,
  onSelectTrack,
  selectedTimingIndex,
  onSelectedTimingIndexChange,
}: StudioTimelineProps): ReactElement {
  const keys = useContext(StudioKeysContext);
  const [drag, setDrag] = useState<BlockDrag | null>(null);
  const [preview, setPreview] = useState<Clip | null>(null);
  const [scrubbing, setScrubbing] = useState(false);
  const scrubberRef = useRef<HTMLDivElement>(null);
  const shown = preview ?? clip;
  const length = studioClipLength(shown);
  const start = clipStart(clip);
  const local = Math.min(length - 1, Math.max(0, Math.round(frame - start)));
  const timecode = (frames: number) => formatTimecode(start + frames, fps);

  const endDrag = () => {
    setDrag(null);
    setPreview(null);
    onPreviewClip(null);
  };

  // While a block is dragged, Escape cancels it and the studio knows a drag runs.
  useEffect(() => {
    if (!drag || !keys) return undefined;
    keys.setDragging(true);
    const release = keys.claimEscape(() => {
      endDrag();
      return true;
    });
    return () => {
      release();
      keys.setDragging(false);
    };
    // The claim belongs to one drag; it is renewed when another starts.
  }, [drag?.pointerId, drag?.phase, drag?.mode, keys]);

  const startBlockDrag = (event: ReactPointerEvent<HTMLElement>, phase: StudioPhase, mode: SpanMode, span: PhaseSpan) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    onSelectTrack(phase);
    if (phase === 'text') return;
    const lane = event.currentTarget.closest('.studio-timeline-lane');
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setDrag({ pointerId: event.pointerId, phase, mode, originX: event.clientX, laneWidth: lane?.getBoundingClientRect().width ?? 0, span, base: clip });
  };

  const dragged = (event: ReactPointerEvent<HTMLElement>, current: BlockDrag): Clip | null => {
    const span = draggedSpan(current.span, current.mode, event.clientX - current.originX, current.laneWidth, studioClipLength(current.base));
    return sameSpan(span, current.span) ? null : writePhaseSpan(current.base, current.phase, span, fps);
  };

  const moveBlock = (event: ReactPointerEvent<HTMLElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const next = dragged(event, drag) ?? drag.base;
    setPreview(next);
    onPreviewClip(next);
  };

  const releaseBlock = (event: ReactPointerEvent<HTMLElement>) => {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const next = dragged(event, drag);
    endDrag();
    if (next && JSON.stringify(next) !== JSON.stringify(drag.base)) onUpdateClip(next);
  };

  const blockKey = (event: ReactKeyboardEvent, phase: StudioPhase, mode: SpanMode, span: PhaseSpan) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    event.preventDefault();
    const step = (event.shiftKey ? 10 : 1) * (event.key === 'ArrowLeft' ? -1 : 1);
    const next = adjustSpan(span, mode, step, length);
    if (!sameSpan(next, span)) onUpdateClip(writePhaseSpan(clip, phase, next, fps));
  };

  const seekAt = (event: ReactPointerEvent<HTMLElement>, element: Element) => {
    const box = element.getBoundingClientRect();
    onSeek(start + frameAtPointer(event.clientX, box.left, box.width, length));
  };

  const startScrub = (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    const target = event.target as Element;
    if (target.closest('.studio-timeline-block, .studio-timeline-empty, .caption-timing-editor-bar')) return;
    scrubberRef.current?.focus();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setScrubbing(true);
    seekAt(event, event.currentTarget);
  };
  const moveScrub = (event: ReactPointerEvent<HTMLElement>) => {
    if (scrubbing) seekAt(event, event.currentTarget);
  };
  const endScrub = (event: ReactPointerEvent<HTMLElement>) => {
    if (!scrubbing) return;
    setScrubbing(false);
    if (event.type === 'pointerup') seekAt(event, event.currentTarget);
  };
  const scrubPointer = { onPointerDown: startScrub, onPointerMove: moveScrub, onPointerUp: endScrub, onPointerCancel: endScrub };

  const scrubberKey = (event: ReactKeyboardEvent) => {
    const next = scrubberKeyFrame(event.key, event.shiftKey, local, length);
    if (next === null) return;
    event.preventDefault();
    onSeek(start + next);
  };

  const playhead = <span className="studio-timeline-playhead" style={{ left: percent(local, length) }} aria-hidden="true" />;

  const block = (phase: StudioPhase, label: string, span: PhaseSpan) => {
    const name = phaseName(shown, phase);
    const reading = phase === 'text' ? name : `${name} · ${timecode(span.start)}–${timecode(span.end)}`;
    const blockDrag = (mode: SpanMode) => ({
      onPointerDown: (event: ReactPointerEvent<HTMLElement>) => startBlockDrag(event, phase, mode, span),
      onPointerMove: moveBlock,
      onPointerUp: releaseBlock,
      onPointerCancel: endDrag,
      onKeyDown: (event: ReactKeyboardEvent) => blockKey(event, phase, mode, span),
    });
    const edge = (mode: 'start' | 'end', edgeLabel: string) => (
      <span
        className={`studio-timeline-edge is-${mode}`}
        role="slider"
        tabIndex={0}
        aria-label={`${label}${edgeLabel}`}
        aria-valuemin={0}
        aria-valuemax={length}
        aria-valuenow={mode === 'start' ? span.start : span.end}
        title={EDGE_TITLE}
        {...blockDrag(mode)}
      />
    );
    return (
      <div
        className={`studio-timeline-block is-${phase}${drag?.phase === phase ? ' is-dragging' : ''}`}
        style={{ left: percent(span.start, length), width: percent(span.end - span.start, length) }}
      >
        {edge('start', '開始邊界')}
        <button type="button" className="studio-timeline-body" aria-label={`${label}效果：${reading}`} title={reading} {...blockDrag('move')}>
          {reading}
        </button>
        {edge('end', '結束邊界')}
      </div>
    );
  };

  const lane = (phase: StudioPhase, label: string) => {
    if (phase === 'text' && hasTimedCaption(shown)) {
      return (
        <div className="studio-timeline-lane is-caption" {...scrubPointer}>
          <CaptionTimingEditor
            text={typeof shown.text === 'string' ? shown.text : ''}
            caption={shown.dynamicCaption}
            durationFrames={length}
            fps={fps}
            playheadFrame={local}
            layout="lane"
            selectedIndex={selectedTimingIndex}
            onSelectedIndexChange={onSelectedTimingIndexChange}
            onChange={(caption) => onUpdateClip({ ...clip, dynamicCaption: caption })}
            onSeek={(offset) => onSeek(start + offset)}
          />
          {playhead}
        </div>
      );
    }
    const span = phaseSpan(shown, phase, fps);
    return (
      <div className="studio-timeline-lane" {...scrubPointer}>
        {span ? (
          block(phase, label, span)
        ) : (
          <button type="button" className="studio-timeline-empty" onClick={() => onSelectTrack(phase)}>
            {`＋ 選擇${label}效果`}
          </button>
        )}
        {playhead}
      </div>
    );
  };

  return (
    <section className="studio-timeline" aria-label="字卡時間軸">
      <div className="studio-timeline-transport">
        <button type="button" className="studio-timeline-play" onClick={onTogglePlay}>
          {playing ? '暫停' : '播放'}
        </button>
        <span className="studio-timeline-clock">{`${timecode(local)} · 片段長度 ${formatTimecode(length, fps)}`}</span>
        <span className="studio-timeline-hint">{HINT}</span>
      </div>
      <div className="studio-timeline-row is-ruler">
        <span className="studio-timeline-label-gap" />
        <div
          ref={scrubberRef}
          className="studio-timeline-scrubber"
          role="slider"
          tabIndex={0}
          aria-label="字卡播放頭"
          title={SCRUBBER_TITLE}
          aria-valuemin={0}
          aria-valuemax={length - 1}
          aria-valuenow={local}
          aria-valuetext={timecode(local)}
          onKeyDown={scrubberKey}
          {...scrubPointer}
        >
          {rulerTicks(length).map((tick) => (
            <span key={tick} className="studio-timeline-tick" style={{ left: percent(tick, length) }}>
              {timecode(tick)}
            </span>
          ))}
          {playhead}
        </div>
      </div>
      {STUDIO_PHASES.map(({ phase, label }) => (
        <div key={phase} className={`studio-timeline-row is-${phase}`}>
          <button type="button" className="studio-timeline-label" onClick={() => onSelectTrack(phase)}>
            {label}
          </button>
          {lane(phase, label)}
        </div>
      ))}
    </section>
  );
}
