// The floating workspace: every visible panel in its own window inside the editor grid, moved by its
// title bar, resized by its edges and corners, merged into tab groups by dropping its title bar on
// another panel's.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { PanelContent } from '../PanelContent';
import { PANEL_IDS, panelTitle, type PanelId, type PanelVisibility } from '../panels';
import { RESIZE_EDGES, findMergeTarget, moveRect, resizeRect, type FloatingPanelRect, type ResizeEdge, type WorkspaceSize } from './floatingLayout';
import type { FloatingLayoutApi } from './useFloatingLayout';

export interface FloatingWorkspaceProps {
  readonly api: FloatingLayoutApi;
  readonly visibility: PanelVisibility;
  readonly renderPanel: (id: PanelId) => ReactNode;
  readonly onHidePanel: (id: PanelId) => void;
  readonly onShowPanel: (id: PanelId) => void;
  readonly onResetAll: () => void;
  readonly panelShadow: boolean;
  readonly workspaceSize: WorkspaceSize | null;
}

interface Drag {
  readonly kind: 'move' | 'resize';
  readonly panel: PanelId;
  // Whose rectangle changes: the group's first visible panel, or the panel itself.
  readonly owner: PanelId;
  readonly edge: ResizeEdge | null;
  readonly pointerId: number;
  readonly startX: number;
  readonly startY: number;
  readonly start: FloatingPanelRect;
  // The workspace's content corner on screen when the drag began.
  readonly originX: number;
  readonly originY: number;
  rect: FloatingPanelRect;
  target: PanelId | null;
}

interface DragView {
  readonly panel: PanelId;
  readonly target: PanelId | null;
}

export function closeTooltip(id: PanelId): string {
  return `關閉${panelTitle(id)}（Window 選單可再開啟）`;
}

export function tabTooltip(id: PanelId): string {
  return `${panelTitle(id)}（點擊切換）`;
}

export function extractTooltip(id: PanelId): string {
  return `把「${panelTitle(id)}」分離成獨立視窗`;
}

export function FloatingWorkspace(props: FloatingWorkspaceProps) {
  const { api, renderPanel, onHidePanel, onShowPanel, onResetAll, panelShadow } = props;
  const size = props.workspaceSize && props.workspaceSize.w > 0 && props.workspaceSize.h > 0 ? props.workspaceSize : api.workspaceSize;
  const dragRef = useRef<Drag | null>(null);
  const [dragView, setDragView] = useState<DragView | null>(null);
  // Pointer handlers fire between renders; they read the latest api and size here.
  const latest = useRef({ api, size });
  latest.current = { api, size };

  const begin = (event: ReactPointerEvent<HTMLElement>, panel: PanelId, kind: Drag['kind'], edge: ResizeEdge | null) => {
    const frame = event.currentTarget.closest<HTMLElement>('.floating-panel');
    const workspace = frame?.parentElement;
    if (!frame || !workspace) return;
    event.preventDefault();
    event.stopPropagation();
    // The frame's capture handler has brought the panel to front already.
    const owner = api.rectOwnerFor(panel);
    const box = workspace.getBoundingClientRect();
    const start = api.layout[owner];
    dragRef.current = {
      kind,
      panel,
      owner,
      edge,
      pointerId: event.pointerId,
      startX: event.clientX,
      startY: event.clientY,
      start,
      originX: box.left + workspace.clientLeft - workspace.scrollLeft,
      originY: box.top + workspace.clientTop - workspace.scrollTop,
      rect: start,
      target: null,
    };
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // A pointer the browser no longer tracks: the drag still follows the events that arrive.
    }
    setDragView({ panel, target: null });
  };

  const follow = (event: ReactPointerEvent<HTMLElement>) => {
    const drag = dragRef.current;
    if (!drag || drag.pointerId !== event.pointerId) return;
    const { api: now, size: area } = latest.current;
    const dx = event.clientX - drag.startX;
    const dy = event.clientY - drag.startY;
    // Bringing the panel to front may have raised the rectangle being dragged.
    const z = now.layout[drag.owner].z;
    if (drag.kind === 'move') {
      let rect = { ...moveRect(drag.owner, drag.start, dx, dy, area), z };
      const pointer = { x: event.clientX - drag.originX, y: event.clientY - drag.originY };
      const target = findMergeTarget(pointer, now.mergeCandidatesFor(drag.panel));
      if (target) {
        const at = now.renderRectFor(target);
        rect = { ...rect, x: at.x, y: at.y };
      }
      drag.rect = rect;
      if (target !== drag.target) {
        drag.target = target;
        setDragView({ panel: drag.panel, target });
      }
      now.setRect(drag.owner, rect);
    } else if (drag.edge) {
      const resized = resizeRect(drag.owner, { ...drag.start, z }, drag.edge, dx, dy, now.snapNeighboursFor(drag.panel), area);
      drag.rect = resized.rect;
      now.setRect(drag.owner, resized.rect);
      now.setSnapLines(resized.lines);
    }
  };

  // Stores where the drag left the rectangle and, when asked, merges into the target it ended on.
  const endDrag = (drag: Drag, merge: boolean) => {
    dragRef.current = null;
    const { api: now } = latest.current;
    // The z the press brought the panel to, also when the pointer never moved.
    now.commitRect(drag.owner, { ...drag.rect, z: now.layout[drag.owner].z });
    if (merge && drag.kind === 'move' && drag.target) now.merge(drag.panel, drag.target);
    now.setSnapLines([]);
    setDragView(null);
  };

  const finish = (event: ReactPointerEvent<HTMLElement>, merge: boolean) => {
    const drag = dragRef.current;
    if (drag && drag.pointerId === event.pointerId) endDrag(drag, merge);
  };

  // A dragged window that goes away (its panel hidden, the workspace switched to docked) gets no more
  // pointer events: its drag ends as a cancelled one.
  const endDragRef = useRef(endDrag);
  endDragRef.current = endDrag;
  useEffect(() => {
    const drag = dragRef.current;
    if (drag && !api.groupShouldRender(drag.panel)) endDrag(drag, false);
  });
  useEffect(
    () => () => {
      if (dragRef.current) endDragRef.current(dragRef.current, false);
    },
    [],
  );

  const dragHandlers = {
    onPointerMove: follow,
    // The release places the rectangle where the pointer is let go: on a busy page the last moves
    // before it may have been merged into it.
    onPointerUp: (event: ReactPointerEvent<HTMLElement>) => {
      follow(event);
      finish(event, true);
    },
    onPointerCancel: (event: ReactPointerEvent<HTMLElement>) => finish(event, false),
    onLostPointerCapture: (event: ReactPointerEvent<HTMLElement>) => finish(event, false),
  };

  const startMove = (event: ReactPointerEvent<HTMLElement>, panel: PanelId) => {
    if (event.button !== 0) return;
    const target = event.target as Element;
    if (target.closest('button')) return;
    const tab = target.closest<HTMLElement>('.floating-panel-tab');
    // Only the shown tab's label moves the window; the others are chosen by a click.
    if (tab && tab.dataset.tabId !== api.groupActivePanel(panel)) return;
    begin(event, panel, 'move', null);
  };

  const startResize = (event: ReactPointerEvent<HTMLElement>, panel: PanelId, edge: ResizeEdge) => {
    if (event.button !== 0) return;
    begin(event, panel, 'resize', edge);
  };

  const chooseTab = (id: PanelId) => {
    api.selectTab(id);
    onShowPanel(id);
  };

  const extract = (id: PanelId) => onShowPanel(api.extract(id));

  return (
    <>
      {PANEL_IDS.filter((id) => api.groupShouldRender(id)).map((id) => {
        const rect = api.renderRectFor(id);
        const tabs = api.tabsFor(id);
        const shown = api.groupActivePanel(id);
        const classes = ['floating-panel'];
        if (dragView?.panel === id) classes.push('floating-panel-dragging');
        if (panelShadow) classes.push('floating-panel-shadow');
        if (dragView?.target === id) classes.push('floating-panel-merge-target');
        return (
          <div
            key={id}
            className={classes.join(' ')}
            data-panel-id={id}
            style={{ position: 'absolute', left: rect.x, top: rect.y, width: rect.w, height: rect.h, zIndex: rect.z }}
            // The tabs not shown lie under the shown one, out of reach of pointer and keyboard.
            inert={shown !== id}
            onPointerDownCapture={(event) => event.button === 0 && api.bringToFront(id)}
          >
            <div className="floating-panel-titlebar" onPointerDown={(event) => startMove(event, id)} {...dragHandlers}>
              {tabs.length > 1 ? (
                <div className="floating-panel-tabs" role="tablist">
                  {tabs.map((tab) => (
                    <div
                      key={tab}
                      className={tab === shown ? 'floating-panel-tab active' : 'floating-panel-tab'}
                      role="tab"
                      aria-selected={tab === shown}
                      data-tab-id={tab}
                      title={tabTooltip(tab)}
                      onClick={() => chooseTab(tab)}
                    >
                      <span>{panelTitle(tab)}</span>
                      <button
                        type="button"
                        className="floating-panel-tab-extract"
                        title={extractTooltip(tab)}
                        aria-label={extractTooltip(tab)}
                        onClick={(event) => {
                          event.stopPropagation();
                          extract(tab);
                        }}
                      >
                        ↗
                      </button>
                    </div>
                  ))}
                </div>
              ) : (
                <span className="floating-panel-title">{panelTitle(id)}</span>
              )}
              <div className="floating-panel-actions">
                <button type="button" className="floating-panel-button floating-panel-reset" title="重設所有面板佈局" aria-label="重設所有面板佈局" onClick={onResetAll}>
                  ↺
                </button>
                <button
                  type="button"
                  className="floating-panel-button floating-panel-close"
                  title={closeTooltip(id)}
                  aria-label={closeTooltip(id)}
                  onClick={() => onHidePanel(id)}
                >
                  ✕
                </button>
              </div>
            </div>
            <div className="floating-panel-body">{api.panelShouldMount(id) && <PanelContent id={id} renderPanel={renderPanel} />}</div>
            {RESIZE_EDGES.map((edge) => (
              <div
                key={edge}
                className={`floating-panel-resize floating-panel-resize-${edge}`}
                aria-hidden="true"
                onPointerDown={(event) => startResize(event, id, edge)}
                {...dragHandlers}
              />
            ))}
          </div>
        );
      })}
      {api.snapLines.map((line, index) =>
        line.axis === 'x' ? (
          <div key={`x${index}`} className="floating-snap-line floating-snap-line-v" style={{ position: 'absolute', left: line.at, top: 0, bottom: 0 }} />
        ) : (
          <div key={`y${index}`} className="floating-snap-line floating-snap-line-h" style={{ position: 'absolute', top: line.at, left: 0, right: 0 }} />
        ),
      )}
    </>
  );
}
