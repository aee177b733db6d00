// The command palette: searches the in-page menu model; arrows move the highlight, Enter runs it,
// Escape or a press on the backdrop closes.
import { useEffect, useMemo, useRef, useState } from 'react';
import { platformShortcutText, shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { searchPalette, type PaletteEntry } from '../paletteSearch.ts';
import { TopLayerModal } from '../../../../pages/ground/modal/TopLayerModal.tsx';

export interface CommandPaletteProps {
  readonly entries: readonly PaletteEntry[];
  readonly onClose: () => void;
  /** Runs an item after the palette closed; an "srt-file" item is the native SRT import. */
  readonly onRun: (entry: PaletteEntry) => void;
}

export function CommandPalette({ entries, onClose, onRun }: CommandPaletteProps) {
  const [query, setQuery] = useState('');
  const [highlight, setHighlight] = useState(0);
  const results = useMemo(() => searchPalette(entries, query), [entries, query]);
  const listRef = useRef<HTMLUListElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);

  useEffect(() => searchRef.current?.focus(), []);
  useEffect(() => {
    listRef.current?.querySelector(`[data-index="${highlight}"]`)?.scrollIntoView?.({ block: 'nearest' });
  }, [highlight]);

  const run = (entry: PaletteEntry | undefined): void => {
    if (!entry || entry.disabled) return;
    onClose();
    setTimeout(() => onRun(entry), 0);
  };

  const onKeyDown = (event: React.KeyboardEvent): void => {
    const keys: Record<string, () => void> = {
      ArrowDown: () => setHighlight((index) => Math.min(results.length - 1, index + 1)),
      ArrowUp: () => setHighlight((index) => Math.max(0, index - 1)),
      Enter: () => run(results[highlight]),
      Escape: onClose,
    };
    const handler = keys[event.key];
    if (!handler) return;
    event.preventDefault();
    event.stopPropagation();
    handler();
  };

  const grouped = query.trim() === '';
  return (
    <TopLayerModal label="指令與快捷鍵" onDismiss={onClose}>
      <div className="command-palette" role="dialog" aria-label="指令與快捷鍵" onKeyDown={onKeyDown}>
        <div className="command-palette__search">
          <input
            ref={searchRef}
            type="search"
            value={query}
            placeholder={shortcutText('搜尋指令或快捷鍵（例如：修剪、slip、⌘B）')}
            onChange={(event) => {
              setQuery(event.target.value);
              setHighlight(0);
            }}
          />
          <kbd className="key-cap">esc</kbd>
        </div>
        {results.length === 0 ? (
          <p className="command-palette__empty">找不到符合的指令。</p>
        ) : (
          <ul className="command-palette__list" ref={listRef} role="listbox">
            {results.map((entry, index) => (
              <li key={entry.id} role="presentation">
                {grouped && (index === 0 || results[index - 1].group !== entry.group) && <div className="command-palette__heading">{entry.groupZh}</div>}
                <button
                  type="button"
                  role="option"
                  data-index={index}
                  aria-selected={index === highlight}
                  aria-disabled={entry.disabled}
                  className={['command-palette__item', index === highlight ? 'active' : '', entry.danger ? 'danger' : ''].filter(Boolean).join(' ')}
                  title={entry.disabled ? (entry.item.unavailable ?? '目前無法使用（例如需要先選取片段）') : undefined}
                  onPointerEnter={() => setHighlight(index)}
                  onClick={() => run(entry)}
                >
                  <span className="command-palette__label">{entry.labelZh}</span>
                  {entry.item.unavailable && <span className="command-palette__reason">{entry.item.unavailable}</span>}
                  {!grouped && <span className="command-palette__tag">{entry.groupZh}</span>}
                  {entry.displayShortcut && <kbd className="key-cap">{platformShortcutText(entry.displayShortcut)}</kbd>}
                </button>
              </li>
            ))}
          </ul>
        )}
        <footer className="command-palette__footer">
          <span>
            <kbd className="key-cap">↑</kbd>
            <kbd className="key-cap">↓</kbd> 選擇
          </span>
          <span>
            <kbd className="key-cap">↵</kbd> 執行
          </span>
          <span>
            <kbd className="key-cap">{platformShortcutText('⌘K')}</kbd> 或 <kbd className="key-cap">?</kbd> 隨時開啟
          </span>
        </footer>
      </div>
    </TopLayerModal>
  );
}
