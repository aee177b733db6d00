// The volume envelope of a sound clip: a level line over the block, sloping down through the fades,
// that the user drags up or down to change the clip's volume. Volume keyframes lock it.
import { memo, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { gainLabel, setClipVolume } from '../../../../project/ui/model/audioLevels.ts';
import { suppressClickAfterDrag } from '../rolling/dragClickSuppression.ts';
import type { Clip } from '../ops/types.ts';
import { useClipStrips } from './ClipStripContext.tsx';
import { clipFades, clipVolume, envelopeLevelPercent, envelopePoints, envelopeTitle, hasVolumeKeyframes, volumeAfterDrag } from './model/audioHandles.ts';

export interface AudioClipEnvelopeProps {
  readonly clip: Clip;
  /** Stores the new volume; the editor's action when not given. */
  readonly onVolume?: (clipId: string, volume: number) => void;
}

interface Drag {
  readonly startY: number;
  readonly startVolume: number;
  readonly volume: number;
  readonly moved: boolean;
}

export const AudioClipEnvelope = memo(function AudioClipEnvelope({ clip, onVolume }: AudioClipEnvelopeProps) {
  const strips = useClipStrips();
  const commit = onVolume ?? strips.setClipVolume;
  const [drag, setDrag] = useState<Drag | null>(null);
  const latest = useRef({ clip, commit });
  latest.current = { clip, commit };
  const stopDrag = useRef<() => void>(() => undefined);
  useEffect(() => () => stopDrag.current(), []);

  const locked = hasVolumeKeyframes(clip);
  const volume = drag?.volume ?? clipVolume(clip);
  const points = envelopePoints(volume, clipFades(clip));
  const level = envelopeLevelPercent(volume);

  const startDrag = (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    // The block under the line must not start a move, a marquee or a selection.
    event.preventDefault();
    event.stopPropagation();
    if (locked) return;
    let state: Drag = { startY: event.clientY, startVolume: clipVolume(clip), volume: clipVolume(clip), moved: false };
    setDrag(state);
    const move = (moveEvent: MouseEvent) => {
      const up = state.startY - moveEvent.clientY;
      state = { ...state, volume: volumeAfterDrag(state.startVolume, up, moveEvent.shiftKey), moved: state.moved || up !== 0 };
      setDrag(state);
    };
    const end = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', release);
      window.removeEventListener('blur', end);
      stopDrag.current = () => undefined;
      setDrag(null);
    };
    const release = () => {
      end();
      if (!state.moved) return;
      suppressClickAfterDrag(window);
      const { clip: current, commit: store } = latest.current;
      // Stored as the clip keeps it (two decimals); an unchanged volume makes no undo step.
      const next = clipVolume(setClipVolume(current, state.volume));
      if (next !== clipVolume(current)) store(current.id, next);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', release);
    window.addEventListener('blur', end);
    stopDrag.current = end;
  };

  return (
    <span className={`clip-envelope${locked ? ' is-locked' : ''}${drag ? ' is-dragging' : ''}`} data-volume={volume.toFixed(2)}>
      {/* Drawn with boxes, not a vector picture: a zoom that stretches the block redraws cheaply. */}
      <span className="clip-envelope-level" style={{ left: `${points[1]![0]}%`, right: `${100 - points[2]![0]}%`, top: `${level}%` }} aria-hidden="true" />
      {points[0]![1] !== level && <span className="clip-envelope-slope is-in" style={{ left: 0, width: `${points[1]![0]}%`, top: `${level}%` }} aria-hidden="true" />}
      {points[3]![1] !== level && (
        <span className="clip-envelope-slope is-out" style={{ right: 0, width: `${100 - points[2]![0]}%`, top: `${level}%` }} aria-hidden="true" />
      )}
      <span
        className="clip-envelope-grip"
        style={{ top: `calc(${level}% - 4px)` }}
        title={envelopeTitle(clip)}
        data-envelope-grip="true"
        onMouseDown={startDrag}
        onClick={(event) => event.stopPropagation()}
      />
      {drag && <span className="clip-envelope-readout">{gainLabel(volume)}</span>}
    </span>
  );
});
