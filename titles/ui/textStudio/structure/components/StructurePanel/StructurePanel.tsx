// 字卡結構: the studio's structure tree as an outline. Rows select their section; the outline also
// adds layers, frames, stickers and decorations, shows and hides parts with eyes, reorders paint
// layers and hangs surface effects on another layer by dragging their handles, and opens row menus
// (motion presets, hide or remove an effect, delete a layer) on a right click or ⋯.
import { useContext, useEffect, useRef, useState, type MouseEvent, type PointerEvent, type ReactElement } from 'react';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import { closeOnOutsidePress } from '../../../../controls/hooks/closeOnOutsidePress.ts';
import { findStudioNode } from '../../../frame/model/studioTree.ts';
import { StudioKeysContext, type StudioPanelProps } from '../../../studioPanel.ts';
import {
  ADD_MENU,
  addFromMenu,
  deleteLayer,
  dropPaintLayer,
  dropSurface,
  hasEye,
  isPaintLayerKey,
  isSurfaceHostKey,
  isSurfaceKey,
  outlineMenuKind,
  paintDropIndex,
  removeLookEntry,
  toggleEye,
  type AddKind,
  type OutlineEdit,
  type SurfaceKey,
} from '../../model/outlineEdits.ts';
import { targetPrefix, type StudioNode, type StudioTarget } from '../../model/outlineNode.ts';
import { initialCollapsed, outlineLayout, rowIndent, rowMarks, type OutlineRow } from '../../model/outlineRows.ts';
import { OutlineMenu } from './OutlineMenu.tsx';
import './StructurePanel.css';

export interface StructurePanelProps extends StudioPanelProps {
  /** The structure tree of the card. */
  readonly nodes: readonly StudioNode[];
  /** The section the options panel shows. */
  readonly selectedSection: string;
}

type Drag =
  | { readonly kind: 'reorder'; readonly key: string; readonly target: StudioTarget; readonly groupKeys: readonly string[]; readonly index: number | null }
  | { readonly kind: 'surface'; readonly key: SurfaceKey; readonly target: StudioTarget; readonly host: string | null };

const MAIN: StudioTarget = { kind: 'main' };

/** The paint-layer keys of an object's look, top to bottom, as the outline lists them. */
function paintGroupKeys(nodes: readonly StudioNode[], target: StudioTarget): string[] {
  const look = findStudioNode(nodes, `${targetPrefix(target)}/look`);
  return (look?.children ?? []).map((child) => child.styleKey).filter(isPaintLayerKey);
}

function handleTexts(node: StudioNode): { readonly aria: string; readonly title: string } | undefined {
  if (isPaintLayerKey(node.styleKey)) return { aria: `拖曳${node.label}換前後順序`, title: '按住上下拖，換前後順序' };
  if (node.styleKey === 'lighting') return { aria: `拖曳${node.label}多打一層`, title: '按住拖到本體、字邊或立體邊上，那一層也會打光（關掉用面板的勾）' };
  if (isSurfaceKey(node.styleKey)) return { aria: `拖曳${node.label}換掛在哪一層`, title: '按住拖到本體、字邊或立體邊上，就掛到那一層' };
  return undefined;
}

const MOTION_SLOT_KINDS = new Set(['enter', 'hold', 'exit']);

export function StructurePanel(props: StructurePanelProps): ReactElement {
  const { nodes, selectedSection, cardClip, onUpdateClip, onSelectSection } = props;
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => initialCollapsed(nodes));
  const [menuNodeId, setMenuNodeId] = useState<string | null>(null);
  const [addOpen, setAddOpen] = useState(false);
  const [drag, setDrag] = useState<Drag | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const addMenu = useRef<HTMLDivElement>(null);
  const addToggle = useRef<HTMLButtonElement>(null);
  const keys = useContext(StudioKeysContext);
  // The newest card, so an edit right after another builds on it.
  const latest = useRef(cardClip);
  latest.current = cardClip;

  const commit = (next: Clip) => {
    if (next === latest.current) return;
    latest.current = next;
    onUpdateClip(next);
  };
  const run = (edit: OutlineEdit) => {
    commit(edit.card);
    if (edit.section) onSelectSection(edit.section);
  };

  const menuNode = menuNodeId ? findStudioNode(nodes, menuNodeId) : undefined;
  const menuOpen = menuNode !== undefined;
  // A menu whose entry left the tree closes.
  useEffect(() => {
    if (menuNodeId && !menuOpen) setMenuNodeId(null);
  }, [menuNodeId, menuOpen]);
  useEffect(() => (addOpen ? closeOnOutsidePress([addMenu.current, addToggle.current], () => setAddOpen(false)) : undefined), [addOpen]);
  // Escape closes an open menu or cancels a drag before the studio sees it.
  const busy = menuOpen || addOpen || drag !== null;
  useEffect(() => {
    if (!busy || !keys) return undefined;
    return keys.claimEscape(() => {
      setMenuNodeId(null);
      setAddOpen(false);
      setDrag(null);
      return true;
    });
  }, [busy, keys]);

  const openMenu = (node: StudioNode) => {
    onSelectSection(node.id);
    setMenuNodeId(node.id);
  };
  const onRowContextMenu = (event: MouseEvent, node: StudioNode) => {
    if (!outlineMenuKind(node)) return;
    event.preventDefault();
    event.stopPropagation();
    openMenu(node);
  };

  const rowsOf = (selector: string): HTMLElement[] => Array.from(root.current?.querySelectorAll<HTMLElement>(selector) ?? []);

  const startDrag = (event: PointerEvent<HTMLButtonElement>, node: StudioNode) => {
    if (event.button !== 0 || !node.styleKey) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const target = node.target ?? MAIN;
    if (isPaintLayerKey(node.styleKey)) setDrag({ kind: 'reorder', key: node.styleKey, target, groupKeys: paintGroupKeys(nodes, target), index: null });
    else if (isSurfaceKey(node.styleKey)) setDrag({ kind: 'surface', key: node.styleKey, target, host: null });
  };
  const moveDrag = (event: PointerEvent<HTMLButtonElement>) => {
    if (!drag) return;
    const prefix = targetPrefix(drag.target);
    if (drag.kind === 'reorder') {
      const middles = rowsOf(`[data-paint-group="${prefix}"]`).map((row) => {
        const box = row.getBoundingClientRect();
        return box.top + box.height / 2;
      });
      const index = paintDropIndex(middles, event.clientY);
      if (index !== drag.index) setDrag({ ...drag, index });
    } else {
      const hit = rowsOf(`[data-surface-group="${prefix}"]`).find((row) => {
        const box = row.getBoundingClientRect();
        return event.clientY >= box.top && event.clientY < box.bottom;
      });
      const host = hit?.dataset.styleKey ?? null;
      if (host !== drag.host) setDrag({ ...drag, host });
    }
  };
  const endDrag = () => {
    const done = drag;
    setDrag(null);
    if (!done) return;
    if (done.kind === 'reorder' && done.index !== null) commit(dropPaintLayer(latest.current, done.target, done.groupKeys, done.key, done.index));
    if (done.kind === 'surface' && done.host !== null) commit(dropSurface(latest.current, done.target, done.key, done.host));
  };
  const cancelDrag = () => setDrag(null);

  const chooseAdd = (kind: AddKind) => {
    setAddOpen(false);
    run(addFromMenu(latest.current, kind));
  };

  const toggleCollapsed = (id: string) =>
    setCollapsed((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const renderEye = (node: StudioNode) => {
    if (!hasEye(node)) return <span className="studio-outline-eye is-empty" aria-hidden="true" />;
    const shown = node.kind === 'object' ? node.layerEnabled !== false : node.visible !== false;
    const hideLabel = node.kind === 'look-item' ? `暫時隱藏${node.label}` : `隱藏${node.label}`;
    return (
      <button
        type="button"
        className="studio-outline-eye"
        aria-label={shown ? hideLabel : `顯示${node.label}`}
        aria-pressed={!shown}
        title={shown ? '暫時隱藏（不會刪除）' : '顯示'}
        onClick={() => commit(toggleEye(latest.current, node))}
      >
        {shown ? '👁' : '◌'}
      </button>
    );
  };

  const renderHandle = (node: StudioNode) => {
    if (node.kind !== 'look-item') return null;
    const texts = handleTexts(node);
    if (!texts) {
      return (
        <span className="studio-outline-handle is-fixed" title="固定，不能拖" aria-hidden="true">
          ⠿
        </span>
      );
    }
    return (
      <button
        type="button"
        className="studio-outline-handle"
        aria-label={texts.aria}
        title={texts.title}
        onPointerDown={(event) => startDrag(event, node)}
        onPointerMove={moveDrag}
        onPointerUp={endDrag}
        onPointerCancel={cancelDrag}
      >
        ⠿
      </button>
    );
  };

  const renderRow = (row: OutlineRow) => {
    const { node } = row;
    const target = node.target ?? MAIN;
    const prefix = targetPrefix(target);
    const marks = rowMarks(node);
    const paintRow = node.kind === 'look-item' && isPaintLayerKey(node.styleKey);
    const hostRow = node.kind === 'look-item' && isSurfaceHostKey(node.styleKey);
    const slot = MOTION_SLOT_KINDS.has(node.kind);
    const menuKind = outlineMenuKind(node);
    const reorder = drag?.kind === 'reorder' && drag.index !== null && targetPrefix(drag.target) === prefix ? drag : undefined;
    const paintPlace = paintRow && reorder ? reorder.groupKeys.indexOf(node.styleKey!) : -1;
    const lastPaint = paintRow && reorder ? paintPlace === reorder.groupKeys.length - 1 : false;
    const classes = [
      'studio-outline-row',
      node.id === selectedSection ? 'is-selected' : '',
      marks.hidden ? 'is-hidden' : '',
      marks.disabled ? 'is-disabled' : '',
      marks.unused ? 'is-unused' : '',
      reorder && paintPlace >= 0 && reorder.index === paintPlace ? 'is-drop-before' : '',
      reorder && lastPaint && reorder.index === reorder.groupKeys.length ? 'is-drop-after' : '',
      drag?.kind === 'surface' && hostRow && drag.host === node.styleKey && targetPrefix(drag.target) === prefix ? 'is-drop-host' : '',
    ];
    return (
      <li key={node.id} className="studio-outline-item">
        <div
          className={classes.filter(Boolean).join(' ')}
          style={{ paddingLeft: rowIndent(row.depth) }}
          data-section={node.id}
          data-style-key={node.styleKey}
          data-paint-group={paintRow ? prefix : undefined}
          data-surface-group={hostRow ? prefix : undefined}
          onContextMenu={(event) => onRowContextMenu(event, node)}
        >
          {row.hasChildren ? (
            <button
              type="button"
              className="studio-outline-twisty"
              aria-label={row.collapsed ? `展開${node.label}` : `收起${node.label}`}
              aria-expanded={!row.collapsed}
              onClick={() => toggleCollapsed(node.id)}
            >
              {row.collapsed ? '▸' : '▾'}
            </button>
          ) : (
            <span className="studio-outline-twisty" aria-hidden="true" />
          )}
          {renderHandle(node)}
          {renderEye(node)}
          {node.swatch !== undefined ? <span className="studio-outline-swatch" style={{ background: node.swatch }} aria-hidden="true" /> : null}
          {node.icon ? (
            <span className="studio-outline-icon" aria-hidden="true">
              {node.icon}
            </span>
          ) : null}
          <button
            type="button"
            className="studio-outline-name"
            aria-current={node.id === selectedSection ? 'true' : undefined}
            title={slot ? `${node.label}：按右鍵（或 ⋯）出現預設` : node.detail}
            onClick={() => onSelectSection(node.id)}
          >
            <span className="studio-outline-label">{node.label}</span>
            {node.detail ? <span className="studio-outline-detail">{node.detail}</span> : null}
          </button>
          {slot ? (
            <button type="button" className="studio-outline-more" aria-label={`${node.label}的預設`} title="預設（也可以按右鍵）" onClick={() => openMenu(node)}>
              ⋯
            </button>
          ) : null}
        </div>
        {menuKind && menuNodeId === node.id ? (
          <OutlineMenu
            node={node}
            kind={menuKind}
            panel={props}
            onClose={() => setMenuNodeId(null)}
            onToggle={() => commit(toggleEye(latest.current, node))}
            onRemove={() => run(removeLookEntry(latest.current, node))}
            onDelete={() => run(deleteLayer(latest.current, node))}
          />
        ) : null}
      </li>
    );
  };

  const layout = outlineLayout(nodes, collapsed);
  return (
    <div className="studio-outline" ref={root} aria-label="字卡結構">
      <div className="studio-outline-header">
        <span className="studio-outline-heading">圖層</span>
        <div className="studio-outline-add">
          <button type="button" ref={addToggle} className="studio-outline-add-button" aria-expanded={addOpen} onClick={() => setAddOpen(!addOpen)}>
            ＋ 新增 ▾
          </button>
          {addOpen ? (
            <div className="studio-outline-add-menu" role="menu" aria-label="新增" ref={addMenu}>
              {ADD_MENU.map((entry) => (
                <button key={entry.kind} type="button" role="menuitem" onClick={() => chooseAdd(entry.kind)}>
                  <span className="studio-outline-add-label">{entry.label}</span>
                  <span className="studio-outline-add-hint">{entry.hint}</span>
                </button>
              ))}
            </div>
          ) : null}
        </div>
      </div>
      <ul className="studio-outline-list">{layout.rows.map(renderRow)}</ul>
      {layout.matte.length > 0 ? (
        <>
          <div className="studio-outline-heading is-section">裁切</div>
          <ul className="studio-outline-list">{layout.matte.map(renderRow)}</ul>
        </>
      ) : null}
      {layout.saves.length > 0 ? (
        <div className="studio-outline-saves">
          {layout.saves.map((node) => (
            <button
              key={node.id}
              type="button"
              className={node.id === selectedSection ? 'studio-outline-save is-selected' : 'studio-outline-save'}
              title={node.detail}
              aria-current={node.id === selectedSection ? 'true' : undefined}
              onClick={() => onSelectSection(node.id)}
            >
              {node.icon ? `${node.icon} ${node.label}` : node.label}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
