// What a sequence tab row needs in either workspace layout: the summaries, renaming in place and the
// sequence menu, all acting through the action registry.
import { useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import type { EditorSession } from '../../../editor/editorSession.ts';
import { useSessionValue } from '../../../editor/useEditorSession.ts';
import { useActionDispatcher } from '../../../actions/dispatcher.tsx';
import { useDismiss } from '../../../timeline/panel/popups.tsx';
import { shortcutText } from '../../../../../pages/ground/keys/keyTable.ts';
import { MAX_SEQUENCE_NAME, sequenceSummaries } from '../../../../../project/ui/model/sequences.ts';

interface OpenMenu {
  readonly sequenceId: string;
  readonly x: number;
  readonly y: number;
}

// The docked layout selects the name when renaming starts and offers a blank sequence in the menu.
export function useSequenceTabs<Area extends HTMLElement>(session: EditorSession, docked: boolean) {
  const { dispatch } = useActionDispatcher();
  const document = useSessionValue(session, (current) => current.state.document);
  const summaries = sequenceSummaries(document);
  const [editing, setEditing] = useState<string | null>(null);
  const [draft, setDraft] = useState('');
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const areaRef = useRef<Area>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  useDismiss(areaRef, menu !== null, () => setMenu(null), menuRef);

  const startRename = (sequenceId: string) => {
    setMenu(null);
    setEditing(sequenceId);
    setDraft(summaries.find((entry) => entry.id === sequenceId)?.name ?? '');
  };
  const finishRename = (commit: boolean) => {
    const id = editing;
    setEditing(null);
    if (commit && id !== null && draft.trim() !== '') dispatch('sequence_rename', { sequenceId: id, name: draft });
  };
  const choose = (id: string, args?: Record<string, unknown>) => {
    setMenu(null);
    dispatch(id, args);
  };
  const openMenu = (sequenceId: string, event: ReactMouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    setMenu({ sequenceId, x: event.clientX, y: event.clientY });
  };

  const renameField = (
    <input
      className="sequence-tab-rename"
      aria-label="序列名稱"
      maxLength={MAX_SEQUENCE_NAME}
      value={draft}
      autoFocus
      onFocus={docked ? (event) => event.currentTarget.select() : undefined}
      onPointerDown={(event) => event.stopPropagation()}
      onChange={(event) => setDraft(event.target.value)}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Enter') finishRename(true);
        else if (event.key === 'Escape') finishRename(false);
      }}
      onBlur={() => finishRename(true)}
    />
  );
  const only = summaries.length <= 1;
  const menuView = menu && (
    <div
      ref={menuRef}
      className="sequence-tab-menu"
      role="menu"
      aria-label="序列選單"
      style={{ position: 'fixed', left: menu.x, top: menu.y }}
      onPointerDown={(event) => event.stopPropagation()}
      onContextMenu={(event) => event.preventDefault()}
    >
      <button type="button" role="menuitem" onClick={() => startRename(menu.sequenceId)}>
        改名
      </button>
      <button type="button" role="menuitem" onClick={() => choose('sequence_duplicate', { sequenceId: menu.sequenceId })}>
        複製這條序列
      </button>
      {docked && (
        <button type="button" role="menuitem" onClick={() => choose('sequence_create')}>
          新增空白序列
        </button>
      )}
      <button
        type="button"
        role="menuitem"
        className="is-danger"
        disabled={only}
        title={only ? '至少要留一條序列' : shortcutText('刪掉後可以按 ⌘Z 復原')}
        onClick={() => choose('sequence_delete', { sequenceId: menu.sequenceId })}
      >
        刪除這條序列
      </button>
    </div>
  );
  return { dispatch, summaries, editing, startRename, openMenu, renameField, menuView, areaRef };
}
