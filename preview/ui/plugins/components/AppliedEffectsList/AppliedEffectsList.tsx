// The applied effects of a clip in the order they are applied (top first): each row opens and closes,
// switches its effect on and off, and moves by dragging its handle or with the up and down keys.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from 'react';

export interface AppliedEffectItem {
  readonly id: string;
  readonly focusKey: string;
  readonly name: string;
  readonly enabled: boolean;
  readonly note?: string;
  readonly body: ReactNode;
}

export interface AppliedEffectsListProps {
  readonly items: readonly AppliedEffectItem[];
  readonly expanded: ReadonlySet<string>;
  readonly locked: boolean;
  readonly onToggleExpanded: (id: string) => void;
  readonly onSetEnabled: (id: string, on: boolean) => void;
  readonly onMove: (id: string, index: number) => void;
}

interface Drag {
  readonly id: string;
  readonly pointerId: number;
  readonly start: number;
  readonly insertion: number;
}

/** How many rows have their vertical middle above the pointer. */
function insertionPoint(rows: readonly (HTMLElement | null)[], pointerY: number): number {
  return rows.filter((row) => {
    if (!row) return false;
    const box = row.getBoundingClientRect();
    return box.top + box.height / 2 < pointerY;
  }).length;
}

/** The index a row dropped at an insertion point lands on. */
export const dropIndex = (start: number, insertion: number): number => (insertion > start ? insertion - 1 : insertion);

export function AppliedEffectsList({ items, expanded, locked, onToggleExpanded, onSetEnabled, onMove }: AppliedEffectsListProps) {
  const rows = useRef<(HTMLLIElement | null)[]>([]);
  const [drag, setDrag] = useState<Drag | null>(null);
  const movable = !locked && items.length > 1;

  useEffect(() => {
    if (!drag) return undefined;
    const cancel = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      setDrag(null);
    };
    window.addEventListener('keydown', cancel, true);
    return () => window.removeEventListener('keydown', cancel, true);
  }, [drag !== null]);

  const onPointerDown = (event: PointerEvent<HTMLButtonElement>, id: string, start: number) => {
    if (event.button !== 0 || !movable) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setDrag({ id, pointerId: event.pointerId, start, insertion: start });
  };
  const onPointerMove = (event: PointerEvent<HTMLButtonElement>) => {
    if (!drag || drag.pointerId !== event.pointerId) return;
    const insertion = insertionPoint(rows.current.slice(0, items.length), event.clientY);
    if (insertion !== drag.insertion) setDrag({ ...drag, insertion });
  };
  const onPointerUp = (event: PointerEvent<HTMLButtonElement>) => {
    if (!drag || drag.pointerId !== event.pointerId) return;
    const insertion = insertionPoint(rows.current.slice(0, items.length), event.clientY);
    setDrag(null);
    const target = dropIndex(drag.start, insertion);
    if (target !== drag.start) onMove(drag.id, target);
  };
  const onHandleKey = (event: KeyboardEvent<HTMLButtonElement>, id: string, index: number) => {
    if (!movable) return;
    const step = event.key === 'ArrowUp' ? -1 : event.key === 'ArrowDown' ? 1 : 0;
    if (step === 0) return;
    event.preventDefault();
    const target = index + step;
    if (target >= 0 && target < items.length) onMove(id, target);
  };
  // No mark beside the dragged row itself: dropping there changes nothing.
  const mark = drag && drag.insertion !== drag.start && drag.insertion !== drag.start + 1 ? drag.insertion : -1;

  return (
    <ol className="applied-effects" aria-label="已套用的效果（上面的先套用）">
      {items.map((item, index) => {
        // A locked track's rows stay closed: nothing in them may change.
        const open = !locked && expanded.has(item.id);
        const classes = ['applied-effect-row'];
        if (mark === index) classes.push('drop-before');
        if (mark === items.length && index === items.length - 1) classes.push('drop-after');
        if (drag?.id === item.id) classes.push('is-dragging');
        return (
          <li
            key={item.id}
            ref={(row) => {
              rows.current[index] = row;
            }}
            className={classes.join(' ')}
            data-effect-key={item.focusKey}
          >
            <div className="applied-effect-head">
              <button
                type="button"
                className="applied-effect-handle"
                disabled={!movable}
                title="按住拖上拖下換順序（上面的先套用）"
                aria-label={`拖曳換「${item.name}」的順序（或按上下鍵）`}
                onPointerDown={(event) => onPointerDown(event, item.id, index)}
                onPointerMove={onPointerMove}
                onPointerUp={onPointerUp}
                onPointerCancel={() => setDrag(null)}
                onKeyDown={(event) => onHandleKey(event, item.id, index)}
              >
                ⠿
              </button>
              <button type="button" className="applied-effect-title" aria-expanded={open} disabled={locked} onClick={() => onToggleExpanded(item.id)}>
                <span aria-hidden="true">{open ? '▾' : '▸'}</span> <span className="applied-effect-name">{item.name}</span>
              </button>
              {item.note && <span className="applied-effect-note">{item.note}</span>}
              <button
                type="button"
                role="switch"
                className="applied-effect-switch"
                aria-checked={item.enabled}
                aria-label={`${item.name}：${item.enabled ? '開著' : '關著'}`}
                title={item.enabled ? '按一下關掉（可以用來比較前後）' : '按一下打開'}
                disabled={locked}
                onClick={() => onSetEnabled(item.id, !item.enabled)}
              >
                {item.enabled ? '開' : '關'}
              </button>
            </div>
            {open && <div className="applied-effect-body">{item.body}</div>}
          </li>
        );
      })}
    </ol>
  );
}
