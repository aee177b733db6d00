// The fade bars of a sound clip, one at each end: dragged inward to add or lengthen a fade, removed
// with Delete while focused. They sit on the lane over the clip's block.
// Both bars are plain elements of one component with one drag state: a fast scroll mounts a pair of
// bars for every sound clip that comes into view, so a pair costs one component, not three.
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

const EDGES = ['in', 'out'] as const;

/** The length a bar shows while it is dragged. */
interface LiveFade {
  readonly edge: FadeEdge;
  readonly frames: number;
}

// While a bar is focused, a press anywhere outside it takes the focus away (also where the timeline
// keeps presses from moving the focus). Listened for only while a bar holds the focus.
function blurOnPressOutside(button: HTMLButtonElement): void {
  const press = (event: Event) => {
    // A bar taken out of the page while focused sends no blur: let go of it at the next press.
    if (!button.isConnected) stop();
    else if (!(event.target instanceof Node && button.contains(event.target))) button.blur();
  };
  const stop = () => {
    document.removeEventListener('mousedown', press, true);
    button.removeEventListener('blur', stop);
  };
  document.addEventListener('mousedown', press, true);
  button.addEventListener('blur', stop);
}

export const AudioClipFadeBars = memo(function AudioClipFadeBars({ clip, fps, left, width, locked, onFade }: AudioClipFadeBarsProps) {
  const strips = useClipStrips();
  const commit = onFade ?? strips.setClipFade;
  const ref = useRef<HTMLSpanElement>(null);
  const [live, setLive] = useState<LiveFade | null>(null);
  const latest = useRef({ clip, commit });
  latest.current = { clip, commit };
  const stopDrag = useRef<() => void>(() => undefined);
  useEffect(() => () => stopDrag.current(), []);

  const fades = clipFades(clip);
  const { span } = fades;
  const storedFrames = (edge: FadeEdge) => (edge === 'in' ? fades.fadeIn : fades.fadeOut);

  const startDrag = (event: ReactMouseEvent<HTMLButtonElement>, edge: FadeEdge) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    if (locked) return;
    const button = event.currentTarget;
    button.focus({ preventScroll: true });
    const frames = storedFrames(edge);
    if (frames > 0 && !(event.target as HTMLElement).closest('[data-fade-grip]')) return;
    const clipWidth = ref.current?.getBoundingClientRect().width ?? 0;
    if (!(clipWidth > 0) || !(span > 0)) return;
    const startX = event.clientX;
    let length = frames;
    let moved = false;
    const move = (moveEvent: MouseEvent) => {
      const next = fadeAfterDrag(edge, frames, moveEvent.clientX - startX, clipWidth, span);
      if (next === undefined) return;
      moved = moved || moveEvent.clientX !== startX;
      const changed = clipFades(setClipFade(latest.current.clip, edge, next));
      length = edge === 'in' ? changed.fadeIn : changed.fadeOut;
      setLive({ edge, frames: length });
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
      if (length !== frames) latest.current.commit(latest.current.clip.id, edge, length);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', release);
    window.addEventListener('pointercancel', end);
    window.addEventListener('blur', end);
    stopDrag.current = end;
  };

  const onKeyDown = (event: ReactKeyboardEvent<HTMLButtonElement>, edge: FadeEdge) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.currentTarget.blur();
      return;
    }
    if (event.key !== 'Delete' && event.key !== 'Backspace') return;
    event.preventDefault();
    event.stopPropagation();
    if (removesFade(event) && storedFrames(edge) > 0 && !locked) commit(clip.id, edge, 0);
  };

  return (
    <span ref={ref} className="clip-fade-bars" style={{ left, width }} data-fade-clip-id={clip.id}>
      {EDGES.map((edge) => {
        const dragging = live?.edge === edge;
        const shown = dragging ? live.frames : storedFrames(edge);
        const view = fadeBarView(clip, edge, shown, span, fps, locked);
        if (view.hidden) return null;
        return (
          <button
            key={edge}
            type="button"
            className={`clip-fade-bar is-${edge}${shown > 0 ? ' has-fade' : ''}${locked ? ' is-locked' : ''}${dragging ? ' is-dragging' : ''}`}
            style={shown > 0 ? { width: `${view.widthPercent}%` } : undefined}
            title={view.title}
            aria-label={view.ariaLabel}
            data-audio-fade-bar={edge}
            data-fade-frames={shown}
            onMouseDown={(event) => startDrag(event, edge)}
            onClick={(event) => event.stopPropagation()}
            onKeyDown={(event) => onKeyDown(event, edge)}
            onFocus={(event) => blurOnPressOutside(event.currentTarget)}
          >
            {/* An empty bar's one arrow needs no clipped text box of its own. */}
            {shown > 0 ? <span className="clip-fade-bar-text">{view.text}</span> : view.text}
            {view.grip && <span className="clip-fade-bar-grip" data-fade-grip="true" aria-hidden="true" />}
          </button>
        );
      })}
    </span>
  );
});
