// Popups of the timeline kept inside the window, and the marker strip's menu.
import { useLayoutEffect, useRef, type RefObject } from 'react';
import { placePopup } from './model/scrolling.ts';
import type { Marker } from '../../../../project/ui/model/markers.ts';
import { formatTimelineTime, useTimeDisplayMode } from '../../../../project/ui/state/useTimeDisplay.ts';

/** Places the element at the requested position after layout, 8 px inside the window, scrolling inside. */
export function usePopupPlacement(element: RefObject<HTMLElement | null>, position: { readonly x: number; readonly y: number } | null): void {
  useLayoutEffect(() => {
    const node = element.current;
    if (!node || !position) return;
    const windowSize = { width: window.innerWidth, height: window.innerHeight };
    const { maxHeight } = placePopup({ left: position.x, top: position.y }, { width: 0, height: 0 }, windowSize);
    node.style.maxHeight = `${maxHeight}px`;
    node.style.overflowY = 'auto';
    node.style.overscrollBehavior = 'contain';
    const rect = node.getBoundingClientRect();
    const placed = placePopup({ left: position.x, top: position.y }, { width: rect.width, height: node.scrollHeight }, windowSize);
    node.style.left = `${placed.left}px`;
    node.style.top = `${placed.top}px`;
  }, [element, position?.x, position?.y]);
}

/** Closes on a press outside the element and on Escape, both caught before other handlers. */
export function useDismiss(element: RefObject<HTMLElement | null>, open: boolean, close: () => void, alsoInside?: RefObject<HTMLElement | null>): void {
  const latestClose = useRef(close);
  latestClose.current = close;
  useLayoutEffect(() => {
    if (!open) return;
    const press = (event: Event) => {
      const target = event.target as Node | null;
      if (target && (element.current?.contains(target) || alsoInside?.current?.contains(target))) return;
      latestClose.current();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      latestClose.current();
    };
    window.addEventListener('pointerdown', press, true);
    window.addEventListener('keydown', key, true);
    return () => {
      window.removeEventListener('pointerdown', press, true);
      window.removeEventListener('keydown', key, true);
    };
  }, [open, element, alsoInside]);
}

export type MarkerMenuState = { readonly x: number; readonly y: number } & ({ readonly marker: Marker } | { readonly frame: number });

export interface MarkerStripMenuProps {
  readonly state: MarkerMenuState;
  readonly fps: number;
  readonly onAddMarkerAtFrame: (frame: number) => void;
  readonly onDeleteMarker: (markerId: string) => void;
  readonly onClose: () => void;
}

export function MarkerStripMenu({ state, fps, onAddMarkerAtFrame, onDeleteMarker, onClose }: MarkerStripMenuProps) {
  const mode = useTimeDisplayMode();
  const ref = useRef<HTMLDivElement>(null);
  usePopupPlacement(ref, state);
  useDismiss(ref, true, onClose);
  const marker = 'marker' in state ? state.marker : null;
  const frame = marker ? marker.frame : (state as { frame: number }).frame;
  const time = formatTimelineTime(frame, fps, mode);
  return (
    <div ref={ref} className="timeline-marker-menu" role="menu" aria-label="標記選單" style={{ position: 'fixed' }} onContextMenu={(event) => event.preventDefault()}>
      <div className="timeline-marker-menu-title">{marker ? `${marker.label} · ${time}` : time}</div>
      <button
        type="button"
        role="menuitem"
        onClick={() => {
          if (marker) onDeleteMarker(marker.id);
          else onAddMarkerAtFrame(frame);
          onClose();
        }}
      >
        {marker ? '刪除標記' : '在這裡加標記'}
      </button>
    </div>
  );
}
