// The fade bars of a sound clip, one at each end: dragged inward to add or lengthen a fade, removed
// with Delete while focused. They sit on the lane over the clip's block.
import { memo, useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type MouseEvent as ReactMouseEvent } from 'react';
import { setClipFade } from '../../../../project/ui/model/audioLevels.ts';
import { suppressClickAfterDrag } from '../rolling/dragClickSuppression.ts';
import type { Clip } from '../ops/types.ts';
import { useClipStrips } from './ClipStripContext.tsx';
import { clipFades, fadeAfterDrag, fadeBarView, removesFade, type FadeEdge } from './model/audioHandles.ts';

export interface AudioClipFadeBarsProps {
  readonly clip: Clip;
  readonly fps: number;
  /**
   * Where the clip sits on the track, as CSS lengths over the track (the lane's frame share times
   * frames), so a zoom that keeps the clip's frames does not draw the bars again.
   */
  readonly left: string;
  readonly width: string;
  readonly locked: boolean;
  /** Stores a fade's new length; the editor's action when not given. */
  readonly onFade?: (clipId: string, edge: FadeEdge, frames: number) => void;
}

export const AudioClipFadeBars = memo(function AudioClipFadeBars({ clip, fps, left, width, locked, onFade }: AudioClipFadeBarsProps) {
  const strips = useClipStrips();
  const commit = onFade ?? strips.setClipFade;
  const ref = useRef<HTMLSpanElement>(null);
  const fades = clipFades(clip);
  const clipWidth = () => ref.current?.getBoundingClientRect().width ?? 0;
  return (
    <span ref={ref} className="clip-fade-bars" style={{ left, width }} data-fade-clip-id={clip.id}>
      {(['in', 'out'] as const).map((edge) => (
        <AudioFadeBar
          key={edge}
          clip={clip}
          edge={edge}
          frames={edge === 'in' ? fades.fadeIn : fades.fadeOut}
          span={fades.span}
          fps={fps}
          locked={locked}
          clipWidth={clipWidth}
          onCommit={commit}
        />
      ))}
    </span>
  );
});

interface AudioFadeBarProps {
  readonly clip: Clip;
  readonly edge: FadeEdge;
  readonly frames: number;
  readonly span: number;
  readonly fps: number;
  readonly locked: boolean;
  readonly clipWidth: () => number;
  readonly onCommit: (clipId: string, edge: FadeEdge, frames: number) => void;
}

export function AudioFadeBar({ clip, edge, frames, span, fps, locked, clipWidth, onCommit }: AudioFadeBarProps) {
  const buttonRef = useRef<HTMLButtonElement>(null);
  const [live, setLive] = useState<number | null>(null);
  const latest = useRef({ clip, onCommit });
  latest.current = { clip, onCommit };
  const stopDrag = useRef<() => void>(() => undefined);
  useEffect(() => () => stopDrag.current(), []);

  const shown = live ?? frames;
  const view = fadeBarView(clip, edge, shown, span, fps, locked);

  // While focused, a press anywhere outside the bar takes the focus away (also where the timeline
  // keeps presses from moving the focus).
  const [focused, setFocused] = useState(false);
  useEffect(() => {
    if (!focused) return;
    const press = (event: Event) => {
      const button = buttonRef.current;
      if (button && !(event.target instanceof Node && button.contains(event.target))) button.blur();
    };
    document.addEventListener('mousedown', press, true);
    return () => document.removeEventListener('mousedown', press, true);
  }, [focused]);

  if (view.hidden) return null;

  const startDrag = (event: ReactMouseEvent<HTMLButtonElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    if (locked) return;
    event.currentTarget.focus({ preventScroll: true });
    if (frames > 0 && !(event.target as HTMLElement).closest('[data-fade-grip]')) return;
    const width = clipWidth();
    if (!(width > 0) || !(span > 0)) return;
    const startX = event.clientX;
    let length = frames;
    let moved = false;
    const move = (moveEvent: MouseEvent) => {
      const next = fadeAfterDrag(edge, frames, moveEvent.clientX - startX, width, span);
      if (next === undefined) return;
      moved = moved || moveEvent.clientX !== startX;
      const fades = clipFades(setClipFade(latest.current.clip, edge, next));
      length = edge === 'in' ? fades.fadeIn : fades.fadeOut;
      setLive(length);
    };
    const end = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', release);
      window.removeEventListener('pointercancel', end);
      window.removeEventListener('blur', end);
      stopDrag.current = () => undefined;
      setLive(null);
    };
    const release = () => {
      end();
      if (moved) suppressClickAfterDrag(window);
      if (length !== frames) latest.current.onCommit(latest.current.clip.id, edge, length);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', release);
    window.addEventListener('pointercancel', end);
    window.addEventListener('blur', end);
    stopDrag.current = end;
  };

  const onKeyDown = (event: ReactKeyboardEvent<HTMLButtonElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.currentTarget.blur();
      return;
    }
    if (event.key !== 'Delete' && event.key !== 'Backspace') return;
    event.preventDefault();
    event.stopPropagation();
    if (removesFade(event) && frames > 0 && !locked) onCommit(clip.id, edge, 0);
  };

  return (
    <button
      ref={buttonRef}
      type="button"
      className={`clip-fade-bar is-${edge}${shown > 0 ? ' has-fade' : ''}${locked ? ' is-locked' : ''}${live !== null ? ' is-dragging' : ''}`}
      style={shown > 0 ? { width: `${view.widthPercent}%` } : undefined}
      title={view.title}
      aria-label={view.ariaLabel}
      data-audio-fade-bar={edge}
      data-fade-frames={shown}
      onMouseDown={startDrag}
      onClick={(event) => event.stopPropagation()}
      onKeyDown={onKeyDown}
      onFocus={() => setFocused(true)}
      onBlur={() => setFocused(false)}
    >
      <span className="clip-fade-bar-text">{view.text}</span>
      {view.grip && <span className="clip-fade-bar-grip" data-fade-grip="true" aria-hidden="true" />}
    </button>
  );
}
