import { useState, type FormEvent } from 'react';
import type { LayoutPresetOption } from './panels';

export interface LayoutPresetPickerProps {
  readonly options: readonly LayoutPresetOption[];
  readonly activeId: string | null;
  readonly onApply: (id: string) => void;
  readonly onSave: (name: string) => boolean;
  readonly onDelete: (id: string) => void;
}

// The workspace layout picker the preview monitor shows: apply a layout, save the current one under a
// name, delete a saved one.
export function LayoutPresetPicker({ options, activeId, onApply, onSave, onDelete }: LayoutPresetPickerProps) {
  const [name, setName] = useState('');
  const active = options.find((option) => option.id === activeId);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (onSave(name)) setName('');
  };
  return (
    <form className="workspace-layout-picker" onSubmit={submit}>
      <label className="workspace-layout-picker-choice">
        <span>版面</span>
        <select aria-label="工作區版面" value={active ? active.id : ''} onChange={(event) => event.target.value && onApply(event.target.value)}>
          {!active && <option value="">（自訂調整中）</option>}
          {options.map((option) => (
            <option key={option.id} value={option.id}>
              {option.label}
            </option>
          ))}
        </select>
      </label>
      <input aria-label="版面名稱" placeholder="版面名稱" value={name} maxLength={40} onChange={(event) => setName(event.target.value)} />
      <button type="submit" disabled={!name.trim()}>
        儲存版面
      </button>
      {active && !active.builtIn && (
        <button type="button" className="is-danger" onClick={() => onDelete(active.id)}>
          刪除「{active.label}」
        </button>
      )}
    </form>
  );
}
