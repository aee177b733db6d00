// The shortcut sheet: the editor's keys beside Premiere Pro's, searchable and filtered by status.
import { useEffect, useRef, useState } from 'react';
import { platformShortcutText, shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { filterSheetRows, SHEET_FILTERS, SHEET_ROWS, SHEET_STATUS_LABELS, type SheetFilter } from '../shortcutSheet.ts';
import { TopLayerModal } from '../../../../pages/ground/modal/TopLayerModal.tsx';

export function ShortcutSheet({ onClose }: { readonly onClose: () => void }) {
  const [query, setQuery] = useState('');
  const [status, setStatus] = useState<SheetFilter>('all');
  const searchRef = useRef<HTMLInputElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => searchRef.current?.focus(), []);
  useEffect(() => {
    const onKey = (event: KeyboardEvent): void => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      close.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  const groups = filterSheetRows(SHEET_ROWS, query, status);
  return (
    <TopLayerModal label="快捷鍵對照表" onDismiss={onClose}>
      <div className="shortcut-sheet" role="dialog" aria-label="快捷鍵對照表">
        <header className="shortcut-sheet__header">
          <h2>快捷鍵對照表</h2>
          <span>柯維迅裁 ↔ Premiere Pro（Mac 預設）</span>
          <button type="button" className="shortcut-sheet__close" aria-label="關閉" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="shortcut-sheet__filters">
          <input ref={searchRef} type="search" value={query} placeholder={shortcutText('搜尋：切、標記、⌘K…')} onChange={(event) => setQuery(event.target.value)} />
          {SHEET_FILTERS.map((filter) => (
            <button key={filter.id} type="button" aria-pressed={status === filter.id} onClick={() => setStatus(filter.id)}>
              {filter.label}
            </button>
          ))}
        </div>
        {groups.length === 0 ? (
          <p className="shortcut-sheet__empty">找不到符合的快捷鍵。</p>
        ) : (
          groups.map(({ group, rows }) => (
            <section key={group} className="shortcut-sheet__group">
              <h3>{group}</h3>
              <table>
                <thead>
                  <tr>
                    <th>功能</th>
                    <th>柯維迅裁</th>
                    <th>Premiere</th>
                    <th>狀態</th>
                  </tr>
                </thead>
                <tbody>
                  {rows.map((row) => (
                    <tr key={row.action} className={`is-${row.status}`}>
                      <td>
                        {row.action}
                        {row.note && <small>{platformShortcutText(row.note)}</small>}
                      </td>
                      <td>
                        <kbd className="key-cap">{platformShortcutText(row.ours)}</kbd>
                      </td>
                      <td>{row.premiere}</td>
                      <td>{SHEET_STATUS_LABELS[row.status]}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </section>
          ))
        )}
      </div>
    </TopLayerModal>
  );
}
