// Dragging a tab of the docked workspace onto a stack: a press arms the drag, a move of 5 px starts it,
// and the release moves the panel onto the stack and zone under the pointer. A release without a move
// is a click on the tab. Escape, a cancelled pointer or a release outside every stack abort.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { PanelId } from '../panels';
import { dropPreviewRect, dropZoneAt, type DockRect, type DropZone } from './dockTree';

export const TAB_DRAG_THRESHOLD_PX = 5;

export interface TabDropTarget {
  readonly stackId: string;
  readonly zone: DropZone;
  readonly preview: DockRect;
}

export interface TabDragState {
  readonly panel: PanelId;
  readonly x: number;
  readonly y: number;
  readonly target: TabDropTarget | null;
}

interface Session {
  readonly panel: PanelId;
  readonly pointerId: number;
  readonly startX: number;
  readonly startY: number;
  started: boolean;
  detach(): void;
}

export interface TabDragOptions {
  // The drawn stacks' elements by stack id.
  readonly stackElements: ReadonlyMap<string, HTMLElement>;
  onMove(panel: PanelId, stackId: string, zone: DropZone): void;
  onActivate(panel: PanelId): void;
}

// The stack and zone under a point, with the area the drop would take.
export function dropTargetAt(stacks: ReadonlyMap<string, HTMLElement>, x: number, y: number): TabDropTarget | null {
  for (const [stackId, element] of stacks) {
    const r = element.getBoundingClientRect();
    if (x < r.left || x > r.right || y < r.top || y > r.bottom) continue;
    const rect = { left: r.left, top: r.top, width: r.width, height: r.height };
    const zone = dropZoneAt(rect, x, y);
    return { stackId, zone, preview: dropPreviewRect(rect, zone) };
  }
  return null;
}

export function useTabDrag(options: TabDragOptions): {
  drag: TabDragState | null;
  onTabPointerDown(panel: PanelId, event: ReactPointerEvent<HTMLElement>): void;
} {
  const [drag, setDrag] = useState<TabDragState | null>(null);
  const session = useRef<Session | null>(null);
  const latestOptions = useRef(options);
  latestOptions.current = options;

  const end = useCallback(() => {
    session.current?.detach();
    session.current = null;
    setDrag(null);
  }, []);

  useEffect(() => end, [end]);

  const onTabPointerDown = useCallback(
    (panel: PanelId, event: ReactPointerEvent<HTMLElement>) => {
      if (event.button !== 0 || (event.target as Element).closest('.docked-tab-close')) return;
      event.preventDefault();
      end();
      const move = (e: PointerEvent) => {
        const current = session.current;
        if (!current || e.pointerId !== current.pointerId) return;
        if (!current.started) {
          if (Math.hypot(e.clientX - current.startX, e.clientY - current.startY) < TAB_DRAG_THRESHOLD_PX) return;
          current.started = true;
        }
        const target = dropTargetAt(latestOptions.current.stackElements, e.clientX, e.clientY);
        setDrag({ panel: current.panel, x: e.clientX, y: e.clientY, target });
      };
      const up = (e: PointerEvent) => {
        const current = session.current;
        if (!current || e.pointerId !== current.pointerId) return;
        end();
        const { onMove, onActivate, stackElements } = latestOptions.current;
        if (!current.started) {
          onActivate(current.panel);
          return;
        }
        const target = dropTargetAt(stackElements, e.clientX, e.clientY);
        if (target) onMove(current.panel, target.stackId, target.zone);
      };
      const cancel = (e: PointerEvent) => {
        if (e.pointerId === session.current?.pointerId) end();
      };
      const key = (e: KeyboardEvent) => {
        if (e.key !== 'Escape') return;
        e.preventDefault();
        e.stopPropagation();
        end();
      };
      window.addEventListener('pointermove', move);
      window.addEventListener('pointerup', up);
      window.addEventListener('pointercancel', cancel);
      window.addEventListener('keydown', key, true);
      window.addEventListener('blur', end);
      session.current = {
        panel,
        pointerId: event.pointerId,
        startX: event.clientX,
        startY: event.clientY,
        started: false,
        detach: () => {
          window.removeEventListener('pointermove', move);
          window.removeEventListener('pointerup', up);
          window.removeEventListener('pointercancel', cancel);
          window.removeEventListener('keydown', key, true);
          window.removeEventListener('blur', end);
        },
      };
    },
    [end],
  );

  return { drag, onTabPointerDown };
}
