// The sequence tab row above the timeline: one tab per sequence (click switches, double-click
// renames in place, right-click opens rename, duplicate and delete), a "＋" that adds an empty
// sequence, and the multicam bar while a group is active. Every operation runs through the
// action registry.
import { useRef, useState } from 'react';
import type { EditorSession } from '../../../editor/editorSession.ts';
import { useSessionValue } from '../../../editor/useEditorSession.ts';
import { useActionDispatcher } from '../../../actions/dispatcher.tsx';
import { useDismiss } from '../../../timeline/panel/popups.tsx';
import { shortcutText } from '../../../../../pages/ground/keys/keyTable.ts';
import { MAX_SEQUENCE_NAME, sequenceSummaries } from '../../../../../project/ui/model/sequences.ts';
import { sequenceTabTooltip } from '../../model/tabText.ts';
import { MulticamBar } from './MulticamBar.tsx';
import { useSequenceJobs } from '../../useSequenceJobs.ts';

interface OpenMenu {
  readonly sequenceId: string;
  readonly x: number;
  readonly y: number;
}

export function SequenceTabs({ session }: { readonly session: EditorSession }) {
  const { dispatch } = useActionDispatcher();
  // The nested renders and person mattes run while the tab row is drawn with the timeline.
  useSequenceJobs(session);
  const document = useSessionValue(session, (current) => current.state.document);
  const summaries = sequenceSummaries(document);
  const fps = document.fps > 0 ? document.fps : 30;
  const [editing, setEditing] = useState<string | null>(null);
  const [draft, setDraft] = useState('');
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const rowRef = useRef<HTMLDivElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  useDismiss(rowRef, menu !== null, () => setMenu(null), menuRef);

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
  const choose = (id: string, args: Record<string, unknown>) => {
    setMenu(null);
    dispatch(id, args);
  };
  const only = summaries.length <= 1;

  return (
    <div className="sequence-tab-row" ref={rowRef}>
      <div className="sequence-tabs" role="tablist" aria-label="序列（時間軸）">
        {summaries.map((summary) =>
          editing === summary.id ? (
            <input
              key={summary.id}
              className="sequence-tab-rename"
              aria-label="序列名稱"
              maxLength={MAX_SEQUENCE_NAME}
              value={draft}
              autoFocus
              onChange={(event) => setDraft(event.target.value)}
              onKeyDown={(event) => {
                event.stopPropagation();
                if (event.key === 'Enter') finishRename(true);
                else if (event.key === 'Escape') finishRename(false);
              }}
              onBlur={() => finishRename(true)}
            />
          ) : (
            <button
              key={summary.id}
              type="button"
              role="tab"
              aria-selected={summary.active}
              className={summary.active ? 'sequence-tab is-active' : 'sequence-tab'}
              title={sequenceTabTooltip(summary, fps)}
              onClick={() => dispatch('sequence_switch', { sequenceId: summary.id })}
              onDoubleClick={() => startRename(summary.id)}
              onContextMenu={(event) => {
                event.preventDefault();
                setMenu({ sequenceId: summary.id, x: event.clientX, y: event.clientY });
              }}
            >
              {summary.name}
            </button>
          ),
        )}
        <button type="button" className="sequence-tab-add" aria-label="新增序列" title="新增一條空白時間軸" onClick={() => dispatch('sequence_create')}>
          ＋
        </button>
      </div>
      <MulticamBar session={session} />
      {menu && (
        <div
          ref={menuRef}
          className="sequence-tab-menu"
          role="menu"
          aria-label="序列選單"
          style={{ position: 'fixed', left: menu.x, top: menu.y }}
          onContextMenu={(event) => event.preventDefault()}
        >
          <button type="button" role="menuitem" onClick={() => startRename(menu.sequenceId)}>
            改名
          </button>
          <button type="button" role="menuitem" onClick={() => choose('sequence_duplicate', { sequenceId: menu.sequenceId })}>
            複製這條序列
          </button>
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
      )}
    </div>
  );
}
