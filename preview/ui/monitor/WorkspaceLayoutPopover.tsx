// The workspace layout popover of the monitor's header: the built-in layouts with their notes, the
// saved ones with apply and delete, and a field that saves the current arrangement under a name.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { LayoutPresetOption } from '../../../app/ui/workspace/panels';
import { builtinPresetNote } from './monitorModel';

export interface WorkspaceLayoutPopoverProps {
  readonly options: readonly LayoutPresetOption[];
  readonly activeId: string | null;
  readonly onApply: (id: string) => void;
  readonly onSave: (name: string) => boolean;
  readonly onDelete: (id: string) => void;
}

export function WorkspaceLayoutPopover({ options, activeId, onApply, onSave, onDelete }: WorkspaceLayoutPopoverProps) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState('');
  const box = useRef<HTMLDivElement>(null);

  // Any pointer press outside the button and the dialog closes it.
  useEffect(() => {
    if (!open) return;
    const close = (event: PointerEvent) => {
      if (box.current && event.target instanceof Node && box.current.contains(event.target)) return;
      setOpen(false);
    };
    window.addEventListener('pointerdown', close, true);
    return () => window.removeEventListener('pointerdown', close, true);
  }, [open]);

  const apply = (id: string) => {
    onApply(id);
    setOpen(false);
  };
  const save = () => {
    if (!name.trim()) return;
    if (onSave(name.trim())) setName('');
  };
  // The field's keys stay in the field: the editor's shortcuts never see them.
  const fieldKeys = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    event.nativeEvent.stopImmediatePropagation();
    if (event.key === 'Enter') {
      event.preventDefault();
      save();
    }
  };
  const builtIn = options.filter((option) => option.builtIn);
  const saved = options.filter((option) => !option.builtIn);

  return (
    <div className="workspace-layout" ref={box}>
      <button
        type="button"
        className={['workspace-layout-button', 'monitor-header-action', activeId ? 'workspace-layout-button-active' : ''].filter(Boolean).join(' ')}
        title="工作區佈局：橫式／直式／自訂（點擊切換）"
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => setOpen((now) => !now)}
      >
        ▦
      </button>
      {open && (
        <div className="workspace-layout-popover" role="dialog" aria-label="工作區佈局" title="工作區佈局">
          <ul className="workspace-layout-list">
            {builtIn.map((option) => {
              const note = builtinPresetNote(option.id);
              return (
                <li key={option.id}>
                  <button
                    type="button"
                    className={option.id === activeId ? 'workspace-layout-item active' : 'workspace-layout-item'}
                    data-preset-id={option.id}
                    title={note.title}
                    onClick={() => apply(option.id)}
                  >
                    <strong>{option.label}</strong>
                    <span>{note.description}</span>
                  </button>
                </li>
              );
            })}
          </ul>
          {saved.length > 0 && (
            <>
              <p className="workspace-layout-heading">自訂</p>
              <ul className="workspace-layout-list">
                {saved.map((option) => (
                  <li key={option.id} className="workspace-layout-saved">
                    <button
                      type="button"
                      className={option.id === activeId ? 'workspace-layout-item active' : 'workspace-layout-item'}
                      data-preset-id={option.id}
                      onClick={() => apply(option.id)}
                    >
                      <strong>{option.label}</strong>
                    </button>
                    <button
                      type="button"
                      className="workspace-layout-delete"
                      title={`刪除「${option.label}」`}
                      aria-label={`刪除自訂佈局 ${option.label}`}
                      onClick={() => onDelete(option.id)}
                    >
                      ✕
                    </button>
                  </li>
                ))}
              </ul>
            </>
          )}
          <div className="workspace-layout-save">
            <input value={name} placeholder="把目前排法存成…" maxLength={40} onChange={(event) => setName(event.target.value)} onKeyDown={fieldKeys} />
            <button type="button" disabled={!name.trim()} onClick={save}>
              存檔
            </button>
          </div>
          <p className="workspace-layout-note">切換或重啟 app 都會記住；視窗放大縮小時所有視窗一起等比縮放。</p>
        </div>
      )}
    </div>
  );
}
