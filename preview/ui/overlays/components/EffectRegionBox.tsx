// The region of an effect drawn over the clip's letterboxed picture: drag the middle to move the
// centre, an edge or corner handle to resize. Changes go out at most once per animation frame.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { dragRegion, regionRect, shiftRegionTrack, trackedCentreAt, unrotate, type EffectRegion, type RegionHandle, type RegionTrackPoints } from '../model/regionBox.ts';
import type { EffectRegionTarget } from './previewOverlayTypes.ts';

const HANDLES = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'] as const;

interface EffectRegionBoxProps {
  readonly target: EffectRegionTarget;
  /** The clip's picture on the canvas, in percent of the canvas, and the clip's rotation. */
  readonly picture: { readonly left: number; readonly top: number; readonly width: number; readonly height: number; readonly rotation: number };
  readonly onChange: (region: EffectRegion, regionTrack?: RegionTrackPoints) => void;
}

export function EffectRegionBox({ target, picture, onChange }: EffectRegionBoxProps) {
  const [live, setLive] = useState<EffectRegion | undefined>(undefined);
  const frameRequest = useRef<number | undefined>(undefined);
  const pending = useRef<EffectRegion | undefined>(undefined);
  const pictureRef = useRef<HTMLDivElement | null>(null);
  // With a region track the centre shown is the tracked one at the playhead.
  const tracked = target.regionTrack ? trackedCentreAt(target.regionTrack, target.trackSeconds ?? 0) : undefined;
  const shown = tracked ? { ...target.region, ...tracked } : target.region;
  const region = live ?? shown;

  /** What a dragged region writes: the region itself, or its size with the track shifted by the centre's change. */
  const send = (next: EffectRegion) => {
    if (!target.regionTrack || !tracked) return onChange(next);
    onChange({ ...next, cx: target.region.cx, cy: target.region.cy }, shiftRegionTrack(target.regionTrack, next.cx - shown.cx, next.cy - shown.cy));
  };
  const rect = regionRect(region);
  const text = `${target.effectName}：拖中間移動，拖邊或角改大小`;

  function begin(handle: RegionHandle, event: ReactPointerEvent<HTMLElement>): void {
    if (event.button !== 0) return;
    const element = pictureRef.current;
    if (!element) return;
    event.preventDefault();
    event.stopPropagation();
    const start = shown;
    const { clientX, clientY, pointerId } = event;
    // The picture's size on screen, unrotated: its layout box before the rotation is applied.
    const width = element.offsetWidth || 1;
    const height = element.offsetHeight || 1;
    const regionAt = (event: PointerEvent): EffectRegion => {
      const turned = unrotate(event.clientX - clientX, event.clientY - clientY, picture.rotation);
      return dragRegion(start, handle, { x: (turned.dx / width) * 100, y: (turned.dy / height) * 100 }, target.limits);
    };
    const onMove = (move: PointerEvent) => {
      if (move.pointerId !== pointerId) return;
      const next = regionAt(move);
      pending.current = next;
      setLive(next);
      frameRequest.current ??= requestAnimationFrame(() => {
        frameRequest.current = undefined;
        if (pending.current) send(pending.current);
      });
    };
    const onUp = (up: PointerEvent) => {
      if (up.pointerId !== pointerId) return;
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onUp);
      if (frameRequest.current !== undefined) cancelAnimationFrame(frameRequest.current);
      frameRequest.current = undefined;
      // The release point ends the drag, even when the last moves before it were merged away.
      if (up.type === 'pointerup' && pending.current) pending.current = regionAt(up);
      if (pending.current) send(pending.current);
      pending.current = undefined;
      setLive(undefined);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onUp);
  }

  return (
    <div className="effect-region-overlay">
      <div
        ref={pictureRef}
        className="effect-region-picture"
        style={{
          left: `${picture.left}%`,
          top: `${picture.top}%`,
          width: `${picture.width}%`,
          height: `${picture.height}%`,
          transform: picture.rotation ? `rotate(${picture.rotation}deg)` : undefined,
        }}
      >
        <div
          className={`effect-region-box ${target.shape === 'rect' ? 'is-rect' : 'is-ellipse'}`}
          style={{ left: `${rect.left}%`, top: `${rect.top}%`, width: `${rect.width}%`, height: `${rect.height}%` }}
          title={text}
          aria-label={`${target.effectName}的${target.paramLabel}${text.slice(target.effectName.length)}`}
          onPointerDown={(event) => begin('move', event)}
        >
          <span className="effect-region-label">{target.effectName}</span>
          {HANDLES.map((handle) => (
            <span key={handle} className={`effect-region-handle effect-region-handle-${handle}`} data-handle={handle} onPointerDown={(event) => begin(handle, event)} />
          ))}
        </div>
      </div>
    </div>
  );
}
