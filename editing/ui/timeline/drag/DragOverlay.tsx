// What a drag in progress draws over the timeline: the snap guide, the ripple gap ghosts, the ghost
// of a new track, the readout at the pointer, and the duplicate marks on copied blocks. Placed in
// window coordinates from the drawn lanes at each render, which every pointer move causes.
import { useEffect, useRef, type Ref } from 'react';
import { keyText } from '../hints/keyText.ts';
import { snapTargetLabel } from '../panel/model/snapping.ts';
import { formatTimelineTime, useTimeDisplayMode } from '../../../../project/ui/state/useTimeDisplay.ts';
import { rowBoxes } from './panelGeometry.ts';
import type { DragView } from './useTimelineDrags.ts';
import './dragOverlay.css';

const NEW_TRACK_GHOST_ABOVE_PX = 28;
const NEW_TRACK_GHOST_BELOW_PX = 2;
const NEW_TRACK_GHOST_HEIGHT_PX = 24;
const NEW_TRACK_GHOST_MIN_WIDTH_PX = 24;

function laneScale(panel: Element | null, trackId?: string) {
  const selector = trackId === undefined ? '.track-lane[data-track-id]' : `.track-lane[data-track-id="${CSS.escape(trackId)}"]`;
  const lane = panel?.querySelector<HTMLElement>(selector);
  if (!lane) return undefined;
  const box = lane.getBoundingClientRect();
  const duration = Math.max(1, Number(lane.dataset.canvasDurationFrames) || 1);
  return { box, x: (frame: number) => box.left + (frame / duration) * box.width };
}

export function DragOverlay({ view, fps, anchorRef }: { readonly view: DragView; readonly fps: number; readonly anchorRef: Ref<HTMLDivElement> }) {
  const mode = useTimeDisplayMode();
  const own = useRef<HTMLDivElement | null>(null);
  const panel = own.current?.closest('.timeline-panel') ?? null;

  // Copies of an Option-drag are marked on their blocks while the preview shows them.
  const duplicateKey = view.duplicateIds.join('\n');
  useEffect(() => {
    const host = own.current?.closest('.timeline-panel');
    if (!host || duplicateKey === '') return;
    const marked = duplicateKey
      .split('\n')
      .map((id) => host.querySelector(`.timeline-clip[data-clip-id="${CSS.escape(id)}"]`))
      .filter((block): block is Element => block !== null);
    for (const block of marked) block.classList.add('is-duplicate-ghost');
    return () => marked.forEach((block) => block.classList.remove('is-duplicate-ghost'));
  });

  const rows = view.dragging ? rowBoxes(panel) : [];
  const scale = view.dragging ? laneScale(panel) : undefined;
  const top = rows.length > 0 ? Math.min(...rows.map((row) => row.top)) : 0;
  const bottom = rows.length > 0 ? Math.max(...rows.map((row) => row.bottom)) : 0;
  const ghost = view.newTrackGhost;
  let ghostBox: { left: number; top: number; width: number } | null = null;
  if (ghost && scale) {
    const video = rows.filter((row) => row.type === 'video');
    const audio = rows.filter((row) => row.type === 'audio');
    const y =
      ghost.type === 'video'
        ? (video.length > 0 ? Math.min(...video.map((row) => row.top)) : top) - NEW_TRACK_GHOST_ABOVE_PX
        : (audio.length > 0 ? Math.max(...audio.map((row) => row.bottom)) : bottom) + NEW_TRACK_GHOST_BELOW_PX;
    const left = scale.x(ghost.startFrame);
    ghostBox = { left, top: y, width: Math.max(NEW_TRACK_GHOST_MIN_WIDTH_PX, scale.x(ghost.endFrame) - left) };
  }
  const setRefs = (element: HTMLDivElement | null) => {
    own.current = element;
    if (typeof anchorRef === 'function') anchorRef(element);
  };

  return (
    <div ref={setRefs} className="timeline-drag-overlay" aria-hidden={!view.dragging}>
      {view.snapTarget && scale && (
        <div
          className={`timeline-snap-guide is-${view.snapTarget.kind}`}
          style={{ left: scale.x(view.snapTarget.frame), top, height: bottom - top }}
          data-frame={view.snapTarget.frame}
        >
          <span className="timeline-snap-guide-label">{snapTargetLabel(view.snapTarget)}</span>
        </div>
      )}
      {view.ghosts.map((range) => {
        const lane = laneScale(panel, range.trackId);
        if (!lane) return null;
        const video = rows.find((row) => row.trackId === range.trackId)?.type === 'video';
        return (
          <div
            key={`${range.trackId}:${range.startFrame}`}
            className="timeline-ripple-ghost"
            style={{ left: lane.x(range.startFrame), top: lane.box.top, width: Math.max(2, lane.x(range.endFrame) - lane.x(range.startFrame)), height: lane.box.height }}
          >
            {video && <span className="timeline-ripple-ghost-label">剪掉 {formatTimelineTime(range.endFrame - range.startFrame, fps, mode)}</span>}
          </div>
        );
      })}
      {ghost && ghostBox && (
        <div className={`timeline-new-track-ghost is-${ghost.type}`} style={{ ...ghostBox, height: NEW_TRACK_GHOST_HEIGHT_PX }} data-track-id={ghost.trackId}>
          ＋ 新增 {ghost.trackId.toUpperCase()} 軌
        </div>
      )}
      {view.readout && (
        <div className="timeline-drag-readout" style={{ left: view.readout.x + 14, top: view.readout.y + 18 }} role="tooltip">
          {view.readout.lines.map((line, index) => (
            <div key={index} className={index === 0 ? 'timeline-drag-readout-first' : undefined}>
              {keyText(line)}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
