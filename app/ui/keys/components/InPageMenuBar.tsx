// The in-page menu bar, drawn outside the desktop shell only: one button per menu; a click opens or
// closes it, moving onto another menu's button while one is open opens that one, leaving closes it.
import { useRef, useState } from 'react';
import { platformShortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import type { EditorMenu, EditorMenuItem } from '../menuModel.ts';
import { displayShortcut } from '../paletteSearch.ts';

export interface InPageMenuBarProps {
  readonly menus: readonly EditorMenu[];
  /** Imports the SRT file chosen for an item of kind "srt-file". */
  readonly onSrtFile?: (file: File) => void;
}

export function InPageMenuBar({ menus, onSrtFile }: InPageMenuBarProps) {
  const [open, setOpen] = useState<string | null>(null);
  const fileRef = useRef<HTMLInputElement>(null);

  const choose = (item: EditorMenuItem): void => {
    setOpen(null);
    if (item.kind === 'srt-file') fileRef.current?.click();
    else item.onSelect();
  };

  return (
    <nav className="editor-menu-bar" aria-label="Application menu" onMouseLeave={() => setOpen(null)}>
      {menus.map((menu) => (
        <div key={menu.label} className="editor-menu">
          <button
            type="button"
            aria-expanded={open === menu.label}
            onClick={() => setOpen((current) => (current === menu.label ? null : menu.label))}
            onMouseEnter={() => setOpen((current) => (current !== null ? menu.label : current))}
          >
            {menu.label}
          </button>
          {open === menu.label && (
            <div className="editor-menu-popover" role="menu">
              {menu.groups.map((group, groupIndex) => (
                <div key={groupIndex} className="editor-menu-group" role="group">
                  {group.map((item, itemIndex) => (
                    <button
                      key={itemIndex}
                      type="button"
                      role={item.checked === undefined ? 'menuitem' : 'menuitemcheckbox'}
                      aria-checked={item.checked}
                      className={item.danger ? 'danger' : undefined}
                      disabled={item.disabled}
                      title={item.unavailable}
                      onClick={() => choose(item)}
                    >
                      <span>{item.checked === undefined ? item.label : `${item.checked ? '✓' : '\u3000'}${item.label}`}</span>
                      {item.shortcut && <kbd>{platformShortcutText(displayShortcut(item.shortcut))}</kbd>}
                    </button>
                  ))}
                </div>
              ))}
            </div>
          )}
        </div>
      ))}
      <input
        ref={fileRef}
        type="file"
        hidden
        accept=".srt,text/plain"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) onSrtFile?.(file);
        }}
      />
    </nav>
  );
}
