// The docked workspace: stacks of tabbed panels in row and column splits with draggable splitters.
// Each panel's content is rendered once into its own host element (a tab behind the active one of
// its stack from the first painted frame on), and the hosts are moved into the body of the stack
// that shows them, so a panel keeps its state when it changes stack or tab.
import {
  Fragment,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from 'react';
import { createPortal } from 'react-dom';
import { useWindowPreferences } from '../../settings/windowPreferences';
import { PanelContent } from '../PanelContent';
import { PANEL_IDS, panelTitle, type PanelId, type PanelVisibility } from '../panels';
import {
  DOCK_SPLITTER_COMPACT_PX,
  DOCK_SPLITTER_PX,
  dragSplitSizes,
  isTopEdgeStack,
  isTopLeftStack,
  usableSplitLength,
  visibleDockTree,
  type DockNode,
  type DockStack,
  type DropZone,
  type VisibleDockNode,
  type VisibleDockSplit,
} from './dockTree';
import { useTabDrag, type TabDragState } from './useTabDrag';

export interface DockTabExtra {
  readonly label?: ReactNode;
  readonly title?: string;
  readonly content?: ReactNode;
}

export interface DockedWorkspaceProps {
  readonly tree: DockNode;
  readonly visibility: PanelVisibility;
  renderPanel(id: PanelId): ReactNode;
  readonly tabExtras?: Partial<Record<PanelId, DockTabExtra>>;
  onActivate(id: PanelId): void;
  onClose(id: PanelId): void;
  onMove(id: PanelId, stackId: string, zone: DropZone): void;
  onCommitSizes(splitId: string, sourceIndices: readonly number[] | null, sizes: readonly number[]): void;
  onReset(): void;
  readonly titleBarOverlay: boolean;
  readonly projectLabel: string;
}

export const UNNAMED_PROJECT_LABEL = '未命名專案';

// What the stacks and splits below the workspace need from it.
interface DockContext {
  readonly props: DockedWorkspaceProps;
  readonly splitterPx: number;
  readonly topStacks: ReadonlySet<string>;
  readonly topLeftStack: string | null;
  readonly drag: TabDragState | null;
  onTabPointerDown(panel: PanelId, event: ReactPointerEvent<HTMLElement>): void;
  registerStack(id: string, element: HTMLElement): () => void;
  registerBody(id: string, element: HTMLElement): () => void;
}

function registerIn(map: Map<string, HTMLElement>, id: string, element: HTMLElement): () => void {
  map.set(id, element);
  return () => {
    if (map.get(id) === element) map.delete(id);
  };
}

function stacksOf(node: VisibleDockNode): DockStack[] {
  return node.kind === 'stack' ? [node] : node.children.flatMap(stacksOf);
}

// One host element per panel for the life of the workspace.
function usePanelHosts(): ReadonlyMap<PanelId, HTMLElement> {
  const [hosts] = useState(() => {
    const map = new Map<PanelId, HTMLElement>();
    for (const id of PANEL_IDS) {
      const host = document.createElement('div');
      host.className = 'docked-panel-host';
      host.dataset.panelId = id;
      Object.assign(host.style, { position: 'absolute', inset: '0', display: 'flex', flexDirection: 'column', overflow: 'hidden' });
      map.set(id, host);
    }
    return map;
  });
  useLayoutEffect(() => () => hosts.forEach((host) => host.remove()), [hosts]);
  return hosts;
}

// False until the window has painted its first frame with the workspace in it, then true: the tabs
// behind the active one of their stack are drawn from then on, so the first paint waits only for
// the panels it shows.
function useFirstFramePainted(): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    // A task queued from the frame's callback runs once that frame has been drawn.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setPainted(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, []);
  return painted;
}

export function DockedWorkspace(props: DockedWorkspaceProps) {
  const { tree, visibility, renderPanel, onReset, titleBarOverlay } = props;
  const [preferences] = useWindowPreferences();
  const splitterPx = preferences.compactUi ? DOCK_SPLITTER_COMPACT_PX : DOCK_SPLITTER_PX;
  const visible = useMemo(() => visibleDockTree(tree, visibility), [tree, visibility]);
  const hosts = usePanelHosts();
  const hiddenTabsDrawn = useFirstFramePainted();
  const stackElements = useRef(new Map<string, HTMLElement>());
  const stackBodies = useRef(new Map<string, HTMLElement>());
  const { drag, onTabPointerDown } = useTabDrag({
    stackElements: stackElements.current,
    onMove: props.onMove,
    onActivate: props.onActivate,
  });

  const edges = useMemo(() => {
    const stacks = visible ? stacksOf(visible) : [];
    return {
      top: new Set(stacks.filter((s) => isTopEdgeStack(visible!, s.id)).map((s) => s.id)),
      topLeft: stacks.find((s) => isTopLeftStack(visible!, s.id))?.id ?? null,
    };
  }, [visible]);

  // Puts every shown panel's host into its stack's body (only the active tab showing) and takes the
  // hosts of hidden panels out of the page.
  useLayoutEffect(() => {
    const placed = new Set<PanelId>();
    for (const stack of visible ? stacksOf(visible) : []) {
      const body = stackBodies.current.get(stack.id);
      if (!body) continue;
      for (const panel of stack.panels) {
        const host = hosts.get(panel)!;
        if (host.parentElement !== body) body.appendChild(host);
        host.style.display = panel === stack.active ? 'flex' : 'none';
        placed.add(panel);
      }
    }
    for (const [panel, host] of hosts) if (!placed.has(panel)) host.remove();
  });

  if (!visible) {
    return (
      <div className="docked-workspace docked-empty">
        <p>所有面板都已關閉。</p>
        <button type="button" onClick={onReset}>
          重設版面
        </button>
      </div>
    );
  }

  const context: DockContext = {
    props,
    splitterPx,
    topStacks: edges.top,
    topLeftStack: edges.topLeft,
    drag,
    onTabPointerDown,
    registerStack: (id, element) => registerIn(stackElements.current, id, element),
    registerBody: (id, element) => registerIn(stackBodies.current, id, element),
  };

  return (
    <div
      className="docked-workspace"
      data-title-bar-overlay={titleBarOverlay ? 'true' : undefined}
      style={{ display: 'flex', flex: '1 1 auto', minWidth: 0, minHeight: 0, width: '100%', height: '100%' }}
    >
      <DockNodeView node={visible} context={context} />
      {stacksOf(visible).flatMap((stack) =>
        stack.panels
          .filter((panel) => hiddenTabsDrawn || panel === stack.active)
          .map((panel) => createPortal(<PanelContent id={panel} renderPanel={renderPanel} />, hosts.get(panel)!, panel)),
      )}
      {drag && <DragOverlay drag={drag} />}
    </div>
  );
}

function DockNodeView({ node, context }: { node: VisibleDockNode; context: DockContext }) {
  return node.kind === 'stack' ? <StackView stack={node} context={context} /> : <SplitView split={node} context={context} />;
}

interface SplitterDrag {
  readonly pointerId: number;
  readonly index: number;
  readonly start: number;
  readonly startSizes: readonly number[];
  readonly usable: number;
}

function SplitView({ split, context }: { split: VisibleDockSplit; context: DockContext }) {
  const element = useRef<HTMLDivElement>(null);
  const dragging = useRef<SplitterDrag | null>(null);
  const [live, setLive] = useState<{ index: number; sizes: readonly number[] } | null>(null);
  const row = split.dir === 'row';
  const sizes = live?.sizes ?? split.sizes;
  const { splitterPx } = context;

  const sizesAt = (d: SplitterDrag, event: ReactPointerEvent) => dragSplitSizes(d.startSizes, d.index, (row ? event.clientX : event.clientY) - d.start, d.usable);

  const onPointerDown = (index: number, event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || !element.current) return;
    event.preventDefault();
    const box = element.current.getBoundingClientRect();
    event.currentTarget.setPointerCapture(event.pointerId);
    dragging.current = {
      pointerId: event.pointerId,
      index,
      start: row ? event.clientX : event.clientY,
      startSizes: split.sizes,
      usable: usableSplitLength(row ? box.width : box.height, split.children.length, splitterPx),
    };
    setLive({ index, sizes: split.sizes });
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const d = dragging.current;
    if (d && event.pointerId === d.pointerId) setLive({ index: d.index, sizes: sizesAt(d, event) });
  };
  const onPointerUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    const d = dragging.current;
    if (!d || event.pointerId !== d.pointerId) return;
    dragging.current = null;
    setLive(null);
    context.props.onCommitSizes(split.id, split.sourceIndices, sizesAt(d, event));
  };
  const cancel = () => {
    dragging.current = null;
    setLive(null);
  };

  return (
    <div
      ref={element}
      className={`docked-split docked-split-${split.dir}`}
      data-split-id={split.id}
      style={{ display: 'flex', flexDirection: row ? 'row' : 'column', flex: '1 1 0px', minWidth: 0, minHeight: 0 }}
    >
      {split.children.map((child, i) => (
        <Fragment key={child.id}>
          {i > 0 && (
            <div
              className={`docked-splitter${live?.index === i - 1 ? ' is-resizing' : ''}`}
              role="separator"
              aria-orientation={row ? 'vertical' : 'horizontal'}
              title="拖曳調整大小"
              style={{ flex: `0 0 ${splitterPx}px`, cursor: row ? 'col-resize' : 'row-resize', touchAction: 'none' }}
              onPointerDown={(event) => onPointerDown(i - 1, event)}
              onPointerMove={onPointerMove}
              onPointerUp={onPointerUp}
              onPointerCancel={cancel}
              onLostPointerCapture={() => dragging.current && cancel()}
            />
          )}
          <div className="docked-split-cell" style={{ display: 'flex', flex: `${sizes[i]} 1 0px`, minWidth: 0, minHeight: 0 }}>
            <DockNodeView node={child} context={context} />
          </div>
        </Fragment>
      ))}
    </div>
  );
}

function StackView({ stack, context }: { stack: DockStack; context: DockContext }) {
  const { props, drag, topStacks, topLeftStack } = context;
  const topLeft = topLeftStack === stack.id;
  const classes = ['docked-stack'];
  if (topStacks.has(stack.id)) classes.push('docked-stack-top');
  if (topLeft) classes.push('docked-stack-top-left');
  const projectLabel = props.projectLabel.trim() === '' ? UNNAMED_PROJECT_LABEL : props.projectLabel;

  const onTabKeyDown = (panel: PanelId, event: ReactKeyboardEvent) => {
    if (event.target !== event.currentTarget || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    props.onActivate(panel);
  };

  return (
    <section
      ref={(element) => (element ? context.registerStack(stack.id, element) : undefined)}
      className={classes.join(' ')}
      data-stack-id={stack.id}
      style={{ display: 'flex', flexDirection: 'column', flex: '1 1 0px', minWidth: 0, minHeight: 0 }}
    >
      <div className="docked-tabstrip" role="tablist" style={{ display: 'flex', alignItems: 'stretch', flex: '0 0 auto' }}>
        {stack.panels.map((panel) => {
          const title = panelTitle(panel);
          const extra = props.tabExtras?.[panel];
          const active = panel === stack.active;
          const tabClasses = ['docked-tab'];
          if (active) tabClasses.push('docked-tab-active');
          if (drag?.panel === panel) tabClasses.push('docked-tab-dragging');
          return (
            <Fragment key={panel}>
              <div
                className={tabClasses.join(' ')}
                role="tab"
                aria-selected={active}
                tabIndex={0}
                data-panel-id={panel}
                title={extra?.title ?? `${title}（點擊切換，拖曳到其他區塊可停靠）`}
                onPointerDown={(event) => context.onTabPointerDown(panel, event)}
                onKeyDown={(event) => onTabKeyDown(panel, event)}
              >
                <span className="docked-tab-label">{extra?.label ?? title}</span>
                <button
                  type="button"
                  className="docked-tab-close"
                  title={`關閉${title}（Window 選單可再開啟）`}
                  aria-label={`關閉${title}`}
                  onClick={() => props.onClose(panel)}
                >
                  ✕
                </button>
              </div>
              {active && extra?.content != null && <div className="docked-tab-extra">{extra.content}</div>}
            </Fragment>
          );
        })}
        {topLeft && (
          <div className="docked-project-label" title={projectLabel}>
            {projectLabel}
          </div>
        )}
        <button type="button" className="docked-reset" title="重設版面" aria-label="重設版面" onClick={props.onReset}>
          ↺
        </button>
      </div>
      <div
        ref={(element) => (element ? context.registerBody(stack.id, element) : undefined)}
        className="docked-stack-body"
        style={{ position: 'relative', flex: '1 1 0px', minWidth: 0, minHeight: 0, overflow: 'hidden' }}
      />
    </section>
  );
}

function DragOverlay({ drag }: { drag: TabDragState }) {
  const preview = drag.target?.preview;
  return (
    <>
      {preview && (
        <div
          className="docked-drop-preview"
          data-zone={drag.target!.zone}
          style={{
            position: 'fixed',
            left: preview.left,
            top: preview.top,
            width: preview.width,
            height: preview.height,
            zIndex: 900,
            pointerEvents: 'none',
          }}
        />
      )}
      <div className="docked-ghost" style={{ position: 'fixed', left: drag.x + 12, top: drag.y + 10, zIndex: 901, pointerEvents: 'none' }}>
        {panelTitle(drag.panel)}
      </div>
    </>
  );
}
