// The transition layer over one video row: a "+" at every cut and free clip edge without a
// transition, and a bar for every transition in place. A click on a bar opens its settings menu; its
// handles change the length (both sides of a cut, one side with Alt), and a cut's bar dragged by its
// body slides along the cut; right clicks offer copy, paste, delete and the default transition.
// Nothing but the bars shows on a locked track.
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import type { ClipTransition } from '../../../../project/ui/model/clipParts.ts';
import { omitKeys } from '../../../../project/ui/model/records.ts';
import { assetMediaFrames, resolveTransitions, type TransitionPlacement, type TransitionProject } from '../../../../project/ui/model/transitionPairing.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { copyTransition, hasCopiedTransition, pasteTransition } from './transitionClipboard.ts';
import {
  barMoveAlignment,
  defaultTransition,
  fitTransition,
  handleDragPatch,
  placementNeighbourLocked,
  readDefaultTransitionChoice,
  storeDefaultTransitionChoice,
  transitionCutPoints,
  transitionEdgePoints,
  transitionLabel,
} from './transitionCuts.ts';
import { transitionBarTitle, TransitionBars, transitionOwnerId } from './TransitionBars.tsx';
import { ownerTransition, useTransitionLayer, type TransitionLayerApi, type TransitionOwner } from './TransitionLayerHost.tsx';

const lanePlace = (frames: number): string => `calc(var(--timeline-frame-share) * ${frames})`;

export interface TransitionCutLayerProps {
  readonly trackId: string;
  readonly placements: readonly TransitionPlacement[];
  readonly canvasFrames: number;
  readonly fps: number;
  readonly locked: boolean;
  /** The frames in view: only what lies there is drawn. */
  readonly window?: { readonly start: number; readonly end: number };
}

interface MenuItem {
  readonly label: string;
  readonly hint?: string;
  readonly danger?: boolean;
  readonly disabled?: boolean;
  readonly run: () => void;
}

interface ContextMenuState {
  readonly x: number;
  readonly y: number;
  readonly items: readonly MenuItem[];
}

const ownerOf = (placement: TransitionPlacement): TransitionOwner => ({ clipId: transitionOwnerId(placement), edge: placement.type === 'out' ? 'out' : 'in' });

/** The alignment a cut's transition takes after a handle drag: start, end, center, else custom. */
export function namedAlignment(beforeFrames: number, durationFrames: number, resolved: string): Pick<ClipTransition, 'alignment' | 'beforeFrames'> {
  if (beforeFrames === 0) return { alignment: 'start' };
  if (beforeFrames === durationFrames) return { alignment: 'end' };
  if (beforeFrames === Math.floor(durationFrames / 2) && (resolved === 'center' || resolved === 'auto')) return { alignment: 'center' };
  return { alignment: 'custom', beforeFrames };
}

/**
 * What a handle drag of `movement` frames proposes for the owner's transition: a cut grows on its
 * sides unless a clip of it sits on a locked track (`neighbourLocked`); then, like an edge, only the
 * length changes.
 */
export function handleDragTransition(
  stored: ClipTransition,
  placement: TransitionPlacement,
  handle: 'left' | 'right',
  movement: number,
  alt: boolean,
  neighbourLocked = false,
): ClipTransition {
  const cut = placement.type === 'pair' || placement.type === 'split';
  const patch = handleDragPatch(placement.window, handle, movement, { alt, sides: cut && !neighbourLocked });
  return (
    patch.alignment === 'custom'
      ? {
          ...omitKeys(stored, ['alignment', 'beforeFrames']),
          durationFrames: patch.durationFrames,
          ...namedAlignment(patch.beforeFrames ?? 0, patch.durationFrames, placement.settings.alignment),
        }
      : { ...stored, durationFrames: patch.durationFrames }
  ) as ClipTransition;
}

/** The placements of one row with the owner's transition swapped for a proposal. */
function rowPlacementsWith(project: TransitionProject, trackId: string, live: LiveDrag): TransitionPlacement[] {
  const clips = project.clips
    .filter((clip) => clip.trackId === trackId)
    .map((clip) =>
      clip.id !== live.owner.clipId ? clip : live.owner.edge === 'out' ? { ...clip, transitionOut: live.transition } : { ...clip, transition: live.transition },
    );
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  return resolveTransitions({ ...project, clips }, { mediaFramesOf: (clip) => assetMediaFrames(assets.get(clip.assetId), project.fps) }).filter(
    (placement) => placement.trackId === trackId,
  );
}

/** The owner's placement on the row with its transition swapped for a proposal. */
function ownedPlacement(project: TransitionProject, trackId: string, live: LiveDrag): TransitionPlacement | undefined {
  return rowPlacementsWith(project, trackId, live).find((candidate) => {
    const owner = ownerOf(candidate);
    return owner.clipId === live.owner.clipId && owner.edge === live.owner.edge;
  });
}

/** A proposal made to fit what the row yields: its real length (and split for a custom cut), or none. */
function settledTransition(project: TransitionProject, trackId: string, live: LiveDrag): ClipTransition | undefined {
  const placement = ownedPlacement(project, trackId, live);
  if (!placement) return undefined;
  const custom = live.transition.alignment === 'custom' && (placement.type === 'pair' || placement.type === 'split');
  return { ...live.transition, durationFrames: placement.window.durationFrames, ...(custom ? { beforeFrames: placement.window.beforeFrames } : {}) };
}

interface LiveDrag {
  readonly owner: TransitionOwner;
  readonly transition: ClipTransition;
  /** A bar being moved (not resized): its label shows the frames before and after the cut. */
  readonly moving?: boolean;
}

/**
 * A handle drag: while the pointer moves the bar follows (`onLive`), on release the proposal is stored.
 * `settle` turns a proposal into what the track really yields (none when the owner yields no placement).
 */
function startHandleDrag(
  event: ReactMouseEvent,
  placement: TransitionPlacement,
  handle: 'left' | 'right',
  canvasFrames: number,
  api: TransitionLayerApi,
  onLive: (live: LiveDrag | null) => void,
  settle: (live: LiveDrag) => ClipTransition | undefined,
) {
  event.preventDefault();
  event.stopPropagation();
  const lane = (event.currentTarget as HTMLElement).closest('.transition-cut-layer') as HTMLElement | null;
  const width = Math.max(1, lane?.getBoundingClientRect().width ?? 1);
  const startX = event.clientX;
  const owner = ownerOf(placement);
  const proposal = (pointer: MouseEvent): LiveDrag | null => {
    const movement = Math.round(((pointer.clientX - startX) / width) * canvasFrames);
    const stored = ownerTransition(api.project.clips, owner);
    if (movement === 0 || !stored) return null;
    return { owner, transition: handleDragTransition(stored, placement, handle, movement, pointer.altKey, placementNeighbourLocked(api.project, placement)) };
  };
  const move = (pointer: MouseEvent) => onLive(proposal(pointer));
  const up = (release: MouseEvent) => {
    window.removeEventListener('mousemove', move, true);
    window.removeEventListener('mouseup', up, true);
    onLive(null);
    const live = proposal(release);
    const next = live && settle(live);
    if (next) api.setTransition(owner.clipId, next, owner.edge);
  };
  window.addEventListener('mousemove', move, true);
  window.addEventListener('mouseup', up, true);
}

/** Pixels the pointer travels before a press on a bar becomes a move. */
const MOVE_THRESHOLD_PX = 4;

/**
 * A press on a cut's bar: past four pixels of travel the bar moves along the cut (its length stays)
 * and the release stores where it landed; a press released before that is left to the bar's click.
 * Answers through `onMoved` whether the press became a move, so the click that follows is ignored.
 */
function startBarMove(
  event: ReactMouseEvent,
  placement: TransitionPlacement,
  canvasFrames: number,
  api: TransitionLayerApi,
  onLive: (live: LiveDrag | null) => void,
  settle: (live: LiveDrag) => ClipTransition | undefined,
  yields: (live: LiveDrag) => { readonly beforeFrames: number; readonly afterFrames: number } | undefined,
  onMoved: (moved: boolean) => void,
) {
  event.stopPropagation();
  if (event.button !== 0) return;
  event.preventDefault();
  const lane = (event.currentTarget as HTMLElement).closest('.transition-cut-layer') as HTMLElement | null;
  const width = Math.max(1, lane?.getBoundingClientRect().width ?? 1);
  const startX = event.clientX;
  const owner = ownerOf(placement);
  const start = placement.window;
  let moving = false;
  onMoved(false);
  const proposal = (pointer: MouseEvent): LiveDrag | null => {
    const stored = ownerTransition(api.project.clips, owner);
    if (!stored) return null;
    const base = { ...(omitKeys(stored, ['alignment', 'beforeFrames']) as ClipTransition), durationFrames: start.durationFrames };
    const asked = (beforeFrames: number) => yields({ owner, transition: { ...base, alignment: 'custom', beforeFrames } });
    const movement = Math.round(((pointer.clientX - startX) / width) * canvasFrames);
    return { owner, transition: { ...base, ...barMoveAlignment(start, movement, asked) } as ClipTransition };
  };
  const move = (pointer: MouseEvent) => {
    if (!moving && Math.abs(pointer.clientX - startX) < MOVE_THRESHOLD_PX) return;
    moving = true;
    onMoved(true);
    onLive(proposal(pointer));
  };
  const up = (release: MouseEvent) => {
    window.removeEventListener('mousemove', move, true);
    window.removeEventListener('mouseup', up, true);
    if (!moving) return;
    onLive(null);
    const live = proposal(release);
    const next = live && settle(live);
    if (next) api.setTransition(owner.clipId, next, owner.edge);
  };
  window.addEventListener('mousemove', move, true);
  window.addEventListener('mouseup', up, true);
}

export function TransitionCutLayer({ trackId, placements: allPlacements, canvasFrames, fps, locked, window: shown }: TransitionCutLayerProps) {
  const api = useTransitionLayer();
  const [menu, setMenu] = useState<ContextMenuState | null>(null);
  const [notice, setNotice] = useState('');
  const [live, setLive] = useState<LiveDrag | null>(null);
  // Whether the last press on a bar moved it: the click that ends a move opens no menu.
  const barMoved = useRef(false);
  // An open right-click menu goes away when the window loses focus or Escape is pressed anywhere.
  const menuOpen = menu !== null;
  useEffect(() => {
    if (!menuOpen) return;
    const close = () => setMenu(null);
    const escape = (event: KeyboardEvent) => event.key === 'Escape' && close();
    window.addEventListener('blur', close);
    window.addEventListener('keydown', escape, true);
    return () => {
      window.removeEventListener('blur', close);
      window.removeEventListener('keydown', escape, true);
    };
  }, [menuOpen]);
  // Where "+" buttons go on this row, worked out again only when the clips change (not on a scroll).
  const layerProject = api?.project;
  const rowPoints = useMemo(() => {
    if (!layerProject) return { cuts: [], edges: [] };
    const rowProject = { ...layerProject, clips: layerProject.clips.filter((clip) => clip.trackId === trackId) };
    return {
      cuts: transitionCutPoints(rowProject, [trackId]).filter((point) => !point.incoming.transition),
      edges: transitionEdgePoints(rowProject, [trackId]).filter((point) => !(point.edge === 'in' ? point.clip.transition : point.clip.transitionOut)),
    };
  }, [layerProject?.clips, layerProject?.assets, layerProject?.tracks, layerProject?.fps, trackId]);
  const inView = (start: number, end: number) => !shown || (start <= shown.end && end >= shown.start);
  const rowPlacements = live && api ? rowPlacementsWith(api.project, trackId, live) : allPlacements;
  const placements = rowPlacements.filter((placement) => inView(placement.window.startFrame, placement.window.startFrame + placement.window.durationFrames));
  if (!api) return placements.length > 0 ? <TransitionBars placements={placements} fps={fps} /> : null;
  const project = api.project;
  const standard = () => defaultTransition(fps, {}, readDefaultTransitionChoice(fps));
  const cuts = locked ? [] : rowPoints.cuts.filter((point) => inView(point.frame, point.frame));
  const edges = locked ? [] : rowPoints.edges.filter((point) => inView(point.frame, point.frame));
  const withoutPlacement = (transition: ClipTransition) => omitKeys(transition, ['alignment', 'beforeFrames']) as ClipTransition;
  const label = (type: string) => transitionLabel(type, api.pluginName(type));

  const openMenu = (event: ReactMouseEvent, items: readonly MenuItem[]) => {
    event.preventDefault();
    event.stopPropagation();
    if (locked) return;
    setMenu({ x: Math.min(event.clientX, window.innerWidth - 208), y: Math.min(event.clientY, window.innerHeight - 8 - items.length * 28), items });
  };

  return (
    <div className="transition-cut-layer" data-track-id={trackId}>
      {placements.map((placement) => {
        const owner = ownerOf(placement);
        const cut = placement.type === 'pair' || placement.type === 'split';
        const open = api.openOwner?.clipId === owner.clipId && api.openOwner.edge === owner.edge;
        const hint = cut ? '拖左右邊＝兩邊一起改長度；按住 ⌥ 拖＝只改這一邊；按住色塊左右拖移動位置' : '拖邊緣改長度';
        const stored = ownerTransition(project.clips, owner);
        const movable = cut && !locked && stored !== undefined;
        const problem = api.pluginError(placement.settings.type);
        const moving = live !== null && live.owner.clipId === owner.clipId && live.owner.edge === owner.edge && live.moving === true;
        return (
          <span
            key={`${placement.type}:${owner.clipId}`}
            className={`timeline-transition-bar is-${placement.type}${placement.window.freezeFrames > 0 ? ' is-frozen' : ''}${open ? ' is-open' : ''}${cut ? ' is-movable' : ' is-edge'}${moving ? ' is-moving' : ''}${problem !== undefined ? ' is-broken' : ''}`}
            style={{ left: lanePlace(placement.window.startFrame), width: lanePlace(placement.window.durationFrames) }}
            title={`${transitionBarTitle(placement, fps, { name: api.pluginName(placement.settings.type), ...(problem !== undefined ? { error: problem } : {}) })}\n點一下修改；${shortcutText(hint)}`}
            role="button"
            aria-label={`轉場：${label(placement.settings.type)}`}
            data-clip-id={owner.clipId}
            data-edge={owner.edge}
            data-start-frame={placement.window.startFrame}
            data-duration-frames={placement.window.durationFrames}
            onMouseDown={(event) =>
              movable
                ? startBarMove(
                    event,
                    placement,
                    canvasFrames,
                    api,
                    (next) => setLive(next && { ...next, moving: true }),
                    (proposal) => settledTransition(api.project, trackId, proposal),
                    (proposal) => ownedPlacement(api.project, trackId, proposal)?.window,
                    (moved) => {
                      barMoved.current = moved;
                    },
                  )
                : event.stopPropagation()
            }
            onClick={(event) => {
              event.stopPropagation();
              if (barMoved.current) {
                barMoved.current = false;
                return;
              }
              api.toggleMenu(owner, event.currentTarget.getBoundingClientRect());
            }}
            onContextMenu={(event) =>
              stored &&
              openMenu(event, [
                { label: '刪除轉場', danger: true, run: () => api.setTransition(owner.clipId, undefined, owner.edge) },
                { label: '複製轉場', run: () => copyTransition(stored, fps) },
                {
                  label: '貼上轉場（換掉這個）',
                  disabled: !hasCopiedTransition(),
                  run: () => {
                    const pasted = pasteTransition(fps);
                    if (pasted) api.setTransition(owner.clipId, cut ? pasted : withoutPlacement(pasted), owner.edge);
                  },
                },
                {
                  label: '設為預設轉場',
                  hint: '按「＋」、Shift+T 會用這個',
                  run: () => {
                    storeDefaultTransitionChoice(stored, fps);
                    setNotice(`預設轉場改成「${label(stored.type)}」${(stored.durationFrames / fps).toFixed(2)} 秒`);
                    setTimeout(() => setNotice(''), 2600);
                  },
                },
              ])
            }
          >
            {!locked && placement.type !== 'in' && (
              <span
                className="transition-bar-handle is-left"
                aria-hidden="true"
                onMouseDown={(event) =>
                  startHandleDrag(event, placement, 'left', canvasFrames, api, setLive, (proposal) => settledTransition(api.project, trackId, proposal))
                }
              />
            )}
            <span className="timeline-transition-bar-label">
              {moving ? `前 ${placement.window.beforeFrames}｜後 ${placement.window.afterFrames} 格` : label(placement.settings.type)}
            </span>
            {!locked && placement.type !== 'out' && (
              <span
                className="transition-bar-handle is-right"
                aria-hidden="true"
                onMouseDown={(event) =>
                  startHandleDrag(event, placement, 'right', canvasFrames, api, setLive, (proposal) => settledTransition(api.project, trackId, proposal))
                }
              />
            )}
          </span>
        );
      })}
      {cuts.map((point) => (
        <button
          key={`cut:${point.incoming.id}`}
          type="button"
          className="transition-plus is-cut"
          style={{ left: lanePlace(point.frame) }}
          title="加轉場（Shift+T）"
          aria-label="在這個剪接點加轉場"
          data-clip-id={point.incoming.id}
          onMouseDown={(event) => event.stopPropagation()}
          onClick={(event) => {
            event.stopPropagation();
            api.setTransition(point.incoming.id, fitTransition(project, point.previous, point.incoming, standard()), 'in');
          }}
          onContextMenu={(event) =>
            openMenu(event, [
              {
                label: '貼上轉場',
                disabled: !hasCopiedTransition(),
                run: () => {
                  const pasted = pasteTransition(fps);
                  if (pasted) api.setTransition(point.incoming.id, pasted, 'in');
                },
              },
              { label: '加上預設轉場', run: () => api.setTransition(point.incoming.id, fitTransition(project, point.previous, point.incoming, standard()), 'in') },
            ])
          }
        >
          +
        </button>
      ))}
      {edges.map((point) => (
        <button
          key={`edge:${point.clip.id}:${point.edge}`}
          type="button"
          className={`transition-plus is-edge is-${point.edge}`}
          style={{ left: lanePlace(point.frame) }}
          title={point.edge === 'in' ? '加入場轉場（從透明進來）' : '加出場轉場（變成透明離開）'}
          aria-label={point.edge === 'in' ? '加入場轉場' : '加出場轉場'}
          data-clip-id={point.clip.id}
          onMouseDown={(event) => event.stopPropagation()}
          onClick={(event) => {
            event.stopPropagation();
            api.setTransition(point.clip.id, withoutPlacement(standard()), point.edge);
          }}
          onContextMenu={(event) =>
            openMenu(event, [
              {
                label: '貼上轉場',
                disabled: !hasCopiedTransition(),
                run: () => {
                  const pasted = pasteTransition(fps);
                  if (pasted) api.setTransition(point.clip.id, withoutPlacement(pasted), point.edge);
                },
              },
              { label: '加上預設轉場', run: () => api.setTransition(point.clip.id, withoutPlacement(standard()), point.edge) },
            ])
          }
        >
          +
        </button>
      ))}
      {notice && <span className="transition-layer-notice">{notice}</span>}
      {menu && (
        <>
          <div
            className="transition-context-backdrop"
            onMouseDown={() => setMenu(null)}
            onWheel={() => setMenu(null)}
            onContextMenu={(event) => event.preventDefault()}
          />
          <div
            className="transition-context-menu"
            role="menu"
            style={{ left: Math.max(8, menu.x), top: Math.max(8, menu.y) }}
            onMouseDown={(event) => event.stopPropagation()}
            onContextMenu={(event) => event.preventDefault()}
            onKeyDown={(event) => event.key === 'Escape' && setMenu(null)}
          >
            {menu.items.map((item) => (
              <button
                key={item.label}
                type="button"
                role="menuitem"
                className={item.danger ? 'is-danger' : ''}
                disabled={item.disabled}
                title={item.hint}
                onClick={() => {
                  item.run();
                  setMenu(null);
                }}
              >
                {item.label}
              </button>
            ))}
          </div>
        </>
      )}
    </div>
  );
}
