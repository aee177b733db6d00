// The word timing editor of a dynamic caption: a lane with one bar per word or phrase that can be
// moved or trimmed by dragging, and exact in and out frames for the selected entry. A drag follows
// the pointer anywhere in the window; cancelling it (pointer cancel, window blur, Escape) leaves
// the timings as they were, and a release writes the changed timings as set by hand.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactElement } from 'react';
import { timingStatusText, type CaptionTiming, type DynamicCaption } from '../../../../../pages/ui/dynamicCaptions/dynamicCaption.ts';
import { dragTiming, timingEntries, typedEdgeDelta, withManualTimings, type TimingHandle } from '../../model/captionEdits.ts';
import { CommitField } from '../CommitField/CommitField.tsx';
import './CaptionTimingEditor.css';

export type CaptionTimingLayout = 'full' | 'lane' | 'fields';

export interface CaptionTimingEditorProps {
  readonly text: string;
  /** The stored dynamic caption (normalised here). */
  readonly caption: unknown;
  readonly durationFrames: number;
  readonly fps: number;
  /** The playhead in frames from the clip start. */
  readonly playheadFrame?: number;
  readonly layout?: CaptionTimingLayout;
  readonly onChange: (caption: DynamicCaption) => void;
  /** Moves the playhead to a frame of the clip. */
  readonly onSeek?: (frame: number) => void;
  /** The selected entry when the host keeps it (Text Studio's timeline lane and its options panel share one). */
  readonly selectedIndex?: number;
  readonly onSelectedIndexChange?: (index: number) => void;
}

interface Drag {
  readonly index: number;
  readonly handle: TimingHandle;
  readonly originX: number;
  readonly framesPerPixel: number;
  readonly base: readonly CaptionTiming[];
}

const FIELD_HINT = '在底下文字軌選字、拖曳時間；這裡可輸入精確入出點。';
const FULL_HINT = '拖 bar 中間移動，兩端調整入出點；空隙表示停頓。';

function EdgeField({ label, value, onCommit }: { label: string; value: number; onCommit: (delta: number) => void }): ReactElement {
  return (
    <label className="caption-timing-editor-field">
      <span>{`${label}（格）`}</span>
      <CommitField
        name={`${label}（格）`}
        inputMode="numeric"
        shown={String(value)}
        read={(text) => typedEdgeDelta(text, value)}
        onCommit={(delta) => {
          if (delta !== 0) onCommit(delta);
        }}
      />
    </label>
  );
}

export function CaptionTimingEditor({
  text,
  caption,
  durationFrames,
  fps,
  playheadFrame = 0,
  layout = 'full',
  onChange,
  onSeek,
  selectedIndex,
  onSelectedIndexChange,
}: CaptionTimingEditorProps): ReactElement {
  const length = Math.max(1, Math.round(durationFrames));
  const stored = timingEntries(text, caption, length);
  const [ownSelected, setOwnSelected] = useState(0);
  const selected = selectedIndex ?? ownSelected;
  const setSelected = (index: number) => {
    setOwnSelected(index);
    onSelectedIndexChange?.(index);
  };
  const [drag, setDrag] = useState<Drag | undefined>(undefined);
  const [preview, setPreview] = useState<readonly CaptionTiming[] | undefined>(undefined);
  const laneRef = useRef<HTMLDivElement>(null);
  const entries = preview ?? stored;

  // A new text or length starts over: no drag, the first entry selected.
  useEffect(() => {
    setDrag(undefined);
    setPreview(undefined);
    setOwnSelected(0);
  }, [text, length]);

  const write = (next: readonly CaptionTiming[], base: readonly CaptionTiming[]) => {
    if (next !== base) onChange(withManualTimings(text, caption, next));
  };

  useEffect(() => {
    if (!drag) return undefined;
    const abandon = () => {
      setDrag(undefined);
      setPreview(undefined);
    };
    const move = (event: PointerEvent) => setPreview(dragTiming(drag.base, drag.index, drag.handle, (event.clientX - drag.originX) * drag.framesPerPixel, length));
    const release = (event: PointerEvent) => {
      const next = dragTiming(drag.base, drag.index, drag.handle, (event.clientX - drag.originX) * drag.framesPerPixel, length);
      abandon();
      write(next, drag.base);
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === 'Escape') abandon();
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', release);
    window.addEventListener('pointercancel', abandon);
    window.addEventListener('blur', abandon);
    window.addEventListener('keydown', key);
    return () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', release);
      window.removeEventListener('pointercancel', abandon);
      window.removeEventListener('blur', abandon);
      window.removeEventListener('keydown', key);
    };
  });

  const startDrag = (event: ReactPointerEvent, index: number, handle: TimingHandle) => {
    if (event.button !== 0) return;
    const width = laneRef.current?.getBoundingClientRect().width ?? 0;
    setDrag({ index, handle, originX: event.clientX, framesPerPixel: width > 0 ? length / width : 1, base: stored });
  };

  const current = entries[Math.min(selected, entries.length - 1)];
  const percent = (frame: number) => `${(Math.min(length, Math.max(0, frame)) / length) * 100}%`;

  const lane = (
    <div className="caption-timing-editor-lane" ref={laneRef} aria-label="字詞時間 bar" role="group">
      {entries.map((entry, index) => {
        const word = text.slice(entry.startOffset, entry.endOffset);
        return (
          <div
            key={entry.id}
            className={index === selected ? 'caption-timing-editor-bar selected' : 'caption-timing-editor-bar'}
            style={{ left: percent(entry.startFrame), width: percent(entry.endFrame - entry.startFrame) }}
          >
            <span
              className="caption-timing-editor-edge is-start"
              role="slider"
              aria-label={`${word} 入點`}
              aria-valuenow={entry.startFrame}
              onPointerDown={(event) => startDrag(event, index, 'start')}
            />
            <button
              type="button"
              className="caption-timing-editor-word"
              title={`${entry.startFrame}–${entry.endFrame} 格`}
              onPointerDown={(event) => startDrag(event, index, 'move')}
              onClick={() => {
                setSelected(index);
                onSeek?.(entry.startFrame);
              }}
            >
              {word}
            </button>
            <span
              className="caption-timing-editor-edge is-end"
              role="slider"
              aria-label={`${word} 出點`}
              aria-valuenow={entry.endFrame}
              onPointerDown={(event) => startDrag(event, index, 'end')}
            />
          </div>
        );
      })}
      <span className="caption-timing-editor-playhead" style={{ left: percent(playheadFrame) }} aria-hidden="true" />
    </div>
  );

  const fields = current ? (
    <div className="caption-timing-editor-fields">
      <strong className="caption-timing-editor-text">{text.slice(current.startOffset, current.endOffset)}</strong>
      <EdgeField
        key={`in-${current.id}-${current.startFrame}`}
        label="入點"
        value={current.startFrame}
        onCommit={(delta) => write(dragTiming(stored, selected, 'start', delta, length), stored)}
      />
      <EdgeField
        key={`out-${current.id}-${current.endFrame}`}
        label="出點"
        value={current.endFrame}
        onCommit={(delta) => write(dragTiming(stored, selected, 'end', delta, length), stored)}
      />
      <span className="caption-timing-editor-time">{`${(current.startFrame / fps).toFixed(2)}–${(current.endFrame / fps).toFixed(2)} 秒 · ${fps} fps`}</span>
    </div>
  ) : null;

  if (layout === 'lane') return <div className="caption-timing-editor">{lane}</div>;
  return (
    <details className="caption-timing-editor" open>
      <summary>
        <span>字詞時間校正</span>
        <span className="caption-timing-editor-status">{timingStatusText(text, caption)}</span>
      </summary>
      <p className="caption-timing-editor-hint">{layout === 'fields' ? FIELD_HINT : FULL_HINT}</p>
      {layout === 'full' ? lane : null}
      {fields}
    </details>
  );
}
