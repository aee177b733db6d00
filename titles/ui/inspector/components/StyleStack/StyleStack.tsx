// The effect stack ("文字樣式樹"): one row per layer or effect in drawing order with its eye,
// swatch, name and actions, one open editor at a time, and the grouped add menu below.
import { useEffect, useRef, useState, type ReactElement, type ReactNode, type RefObject } from 'react';
import type { TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { closeOnOutsidePress } from '../../../controls/hooks/closeOnOutsidePress.ts';
import {
  ADD_MENU_GROUPS,
  STACK_LABELS,
  addStackEntry,
  buildStyleStack,
  canAddStackEntry,
  duplicateStackEntry,
  removeStackEntry,
  setStackEntryVisible,
  type StackChange,
  type StackKind,
  type StackSubject,
  type StyleStackEntry,
} from '../../model/styleStack.ts';
import type { StylePartial } from '../../model/textStyleEdits.ts';
import { StackEntryEditor } from './StackEntryEditor.tsx';
import './StyleStack.css';

export interface StyleStackProps {
  readonly style: TextStyle;
  /** The clip's stored style: which effect records exist, so a switched-off effect comes back with its values. */
  readonly storedStyle?: unknown;
  readonly advancedText?: unknown;
  readonly allowExtrusion?: boolean;
  readonly hideFrame?: boolean;
  /** Show only this entry. */
  readonly focusKey?: string;
  /** The add menu, when the host drives it. */
  readonly addOpen?: boolean;
  readonly onAddOpenChange?: (open: boolean) => void;
  readonly addOpenDefault?: boolean;
  /** A host button that toggles the add menu: pressing it is not a press outside the menu. */
  readonly addToggleRef?: RefObject<HTMLElement | null>;
  readonly onChange: (change: StackChange | undefined) => void;
  readonly onStyle: (partial: StylePartial) => void;
  readonly onAdvancedText: (value: unknown) => void;
  readonly mediaFillPicker?: ReactNode;
  /** The canvas and the text a callout frame is fitted to. */
  readonly canvasSize?: { readonly width: number; readonly height: number };
  readonly text?: string;
}

interface ActionsMenu {
  readonly key: string;
}

function EntryActions({
  entry,
  onClose,
  onToggle,
  onDuplicate,
  onRemove,
}: {
  entry: StyleStackEntry;
  onClose: () => void;
  onToggle: () => void;
  onDuplicate: () => void;
  onRemove: () => void;
}): ReactElement {
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => closeOnOutsidePress([menu.current], onClose), [onClose]);
  return (
    <div className="style-stack-actions" role="menu" ref={menu} aria-label={`${entry.label}動作`}>
      {entry.canHide ? (
        <button type="button" role="menuitem" onClick={onToggle}>
          {entry.visible ? '隱藏' : '顯示'}
        </button>
      ) : null}
      {entry.canDuplicate ? (
        <button type="button" role="menuitem" onClick={onDuplicate}>
          複製
        </button>
      ) : null}
      {entry.canRemove ? (
        <button type="button" role="menuitem" onClick={onRemove}>
          刪除
        </button>
      ) : null}
      <button type="button" role="menuitem" onClick={onClose}>
        取消
      </button>
    </div>
  );
}

export function StyleStack(props: StyleStackProps): ReactElement {
  const { style, storedStyle, advancedText, allowExtrusion = true, hideFrame = false, focusKey, onChange } = props;
  const subject: StackSubject = { style, advancedText, allowExtrusion, hideFrame };
  const entries = buildStyleStack(subject);
  const [openKey, setOpenKey] = useState<string | undefined>(focusKey);
  const [actions, setActions] = useState<ActionsMenu | undefined>(undefined);
  const [ownAddOpen, setOwnAddOpen] = useState(props.addOpenDefault === true);
  const addOpen = props.addOpen ?? ownAddOpen;
  const setAddOpen = (open: boolean) => {
    setOwnAddOpen(open);
    props.onAddOpenChange?.(open);
  };
  const addMenu = useRef<HTMLDivElement>(null);
  const closeAdd = useRef(setAddOpen);
  closeAdd.current = setAddOpen;
  const toggleRef = props.addToggleRef;
  useEffect(() => (addOpen ? closeOnOutsidePress([addMenu.current, toggleRef?.current], () => closeAdd.current(false)) : undefined), [addOpen, toggleRef]);

  const keys = entries.map((entry) => entry.key).join('|');
  // An open entry or menu closes when its key leaves the stack.
  useEffect(() => {
    const present = new Set(keys.split('|'));
    if (openKey && !present.has(openKey) && openKey !== focusKey) setOpenKey(undefined);
    if (actions && !present.has(actions.key)) setActions(undefined);
  }, [keys, openKey, actions, focusKey]);

  const add = (kind: StackKind) => {
    const change = addStackEntry(subject, kind, storedStyle);
    if (!change) return;
    onChange(change);
    setAddOpen(false);
    setOpenKey(change.openKey);
  };
  const toggle = (entry: StyleStackEntry) => onChange(setStackEntryVisible(subject, entry.key, !entry.visible, storedStyle));

  const shown = focusKey ? entries.filter((entry) => entry.key === focusKey) : entries;
  if (focusKey && shown.length === 0) {
    return (
      <div className="style-stack">
        <p className="style-stack-gone">這個效果已經刪除了。</p>
      </div>
    );
  }
  return (
    <div className="style-stack">
      <ul className="style-stack-list" aria-label="文字樣式樹">
        {shown.map((entry) => {
          const open = openKey === entry.key || focusKey === entry.key;
          return (
            <li
              key={entry.key}
              className={['style-stack-entry', entry.parentKey ? 'is-surface' : '', entry.visible ? '' : 'is-hidden', open ? 'is-open' : ''].filter(Boolean).join(' ')}
              data-stack-key={entry.key}
              onContextMenu={(event) => {
                event.preventDefault();
                setActions({ key: entry.key });
              }}
            >
              <div className="style-stack-row">
                {entry.canHide ? (
                  <button
                    type="button"
                    className="style-stack-eye"
                    aria-label={entry.visible ? `暫時隱藏${entry.label}` : `顯示${entry.label}`}
                    aria-pressed={!entry.visible}
                    title={entry.visible ? '暫時隱藏（不會刪除）' : '顯示'}
                    onClick={() => toggle(entry)}
                  >
                    {entry.visible ? '👁' : '◌'}
                  </button>
                ) : (
                  <span className="style-stack-eye" />
                )}
                <span className="style-stack-swatch" style={{ background: entry.swatch }} aria-hidden="true" />
                <button type="button" className="style-stack-name" aria-expanded={open} onClick={() => setOpenKey(open && !focusKey ? undefined : entry.key)}>
                  <strong>{entry.label}</strong>
                  <small>{entry.summary}</small>
                </button>
                {entry.kind === 'fill' ? null : (
                  <button
                    type="button"
                    className="style-stack-more"
                    aria-label={`${entry.label}更多`}
                    title="更多（也可以按右鍵）"
                    onClick={() => setActions({ key: entry.key })}
                  >
                    ⋯
                  </button>
                )}
                <span className="style-stack-chevron" aria-hidden="true">
                  {open ? '▾' : '▸'}
                </span>
              </div>
              {actions?.key === entry.key ? (
                <EntryActions
                  entry={entry}
                  onClose={() => setActions(undefined)}
                  onToggle={() => {
                    setActions(undefined);
                    toggle(entry);
                  }}
                  onDuplicate={() => {
                    setActions(undefined);
                    const change = duplicateStackEntry(subject, entry.key);
                    onChange(change);
                    if (change?.openKey) setOpenKey(change.openKey);
                  }}
                  onRemove={() => {
                    setActions(undefined);
                    onChange(removeStackEntry(subject, entry.key));
                  }}
                />
              ) : null}
              {open ? (
                <StackEntryEditor
                  entry={entry}
                  style={style}
                  advancedText={advancedText}
                  allowExtrusion={allowExtrusion}
                  onStyle={props.onStyle}
                  onAdvancedText={props.onAdvancedText}
                  mediaFillPicker={entry.kind === 'fill' ? props.mediaFillPicker : undefined}
                  canvasSize={props.canvasSize}
                  text={props.text ?? ''}
                />
              ) : null}
            </li>
          );
        })}
      </ul>
      {focusKey ? null : (
        <div className="style-stack-add" ref={addMenu}>
          <button type="button" className="style-stack-add-button" aria-expanded={addOpen} onClick={() => setAddOpen(!addOpen)}>
            ＋ 新增效果
          </button>
          {addOpen ? (
            <div className="style-stack-add-menu" role="menu" aria-label="新增效果">
              {ADD_MENU_GROUPS.map((group) => {
                const kinds = group.kinds.filter((kind) => (kind !== 'extrusion' || allowExtrusion) && (kind !== 'backgroundBox' || !hideFrame));
                if (kinds.length === 0) return null;
                return (
                  <div key={group.id} className="style-stack-add-group" role="group" aria-label={group.label}>
                    <div className="style-stack-add-heading">
                      <strong>{group.label}</strong>
                      <small>{group.hint}</small>
                    </div>
                    {kinds.map((kind) => {
                      const allowed = canAddStackEntry(subject, kind);
                      return (
                        <button key={kind} type="button" role="menuitem" disabled={!allowed} title={allowed ? undefined : '已經有了'} onClick={() => add(kind)}>
                          {STACK_LABELS[kind]}
                        </button>
                      );
                    })}
                  </div>
                );
              })}
            </div>
          ) : null}
          <p className="style-stack-hint">由上到下＝畫面由前到後。點名稱調整，右鍵可複製或刪除。</p>
        </div>
      )}
    </div>
  );
}
