// The form that renames an installed pack and sets its collection and tags; the pack's effect and
// the clips it was applied to stay as they are.
import { useState, type FormEvent } from 'react';
import type { TextPack } from '../../../../pages/ui/textPacks/textPack.ts';

export interface TextPackInfo {
  readonly name: string;
  readonly collection: string;
  readonly tags: readonly string[];
}

export interface TextPackInfoEditorProps {
  readonly pack: TextPack;
  readonly busy: boolean;
  readonly collections: readonly string[];
  readonly onSave: (info: TextPackInfo) => void;
  readonly onCancel: () => void;
}

/** Tags typed as one text: split at "," or "，", trimmed, blanks dropped. */
export function splitTags(text: string): string[] {
  return text
    .split(/[,，]/)
    .map((tag) => tag.trim())
    .filter(Boolean);
}

export function TextPackInfoEditor({ pack, busy, collections, onSave, onCancel }: TextPackInfoEditorProps) {
  const [name, setName] = useState(pack.name);
  const [collection, setCollection] = useState(pack.collection ?? '');
  const [tags, setTags] = useState(pack.tags.join(', '));
  const listId = `text-pack-info-collections-${pack.id}`;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy || name.trim() === '') return;
    onSave({ name, collection, tags: splitTags(tags) });
  };
  return (
    <form className="text-pack-info-editor" onSubmit={submit}>
      <h4>
        編輯 Pack 資訊 <small>只改資產庫資訊，不修改已套用片段</small>
      </h4>
      <label>
        名稱
        <input value={name} maxLength={80} onChange={(event) => setName(event.target.value)} />
      </label>
      <label>
        集合
        <input value={collection} maxLength={48} list={listId} placeholder="例如：柯維品牌" onChange={(event) => setCollection(event.target.value)} />
        <datalist id={listId}>
          {collections.map((entry) => (
            <option key={entry} value={entry} />
          ))}
        </datalist>
      </label>
      <label>
        標籤
        <input value={tags} placeholder="以逗號分隔" onChange={(event) => setTags(event.target.value)} />
      </label>
      {collections.length > 0 && <p className="text-pack-muted">既有集合：{collections.join('、')}</p>}
      <div className="text-pack-actions">
        <button type="button" onClick={onCancel}>
          取消
        </button>
        <button type="submit" className="primary" disabled={busy || name.trim() === ''}>
          儲存資訊
        </button>
      </div>
    </form>
  );
}
