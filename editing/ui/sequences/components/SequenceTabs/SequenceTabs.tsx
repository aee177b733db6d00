// The sequence tab row above the timeline: one tab per sequence (click switches, double-click
// renames in place, right-click opens rename, duplicate and delete), a "＋" that adds an empty
// sequence, and the multicam bar while a group is active. Every operation runs through the
// action registry. In the docked layout the sequences live in the timeline's dock tabs, so the row
// keeps only the multicam bar there.
import type { EditorSession } from '../../../editor/editorSession.ts';
import { useSessionValue } from '../../../editor/useEditorSession.ts';
import { sequenceTabTooltip } from '../../model/tabText.ts';
import { activeMulticam } from '../../model/multicam.ts';
import { MulticamBar } from './MulticamBar.tsx';
import { useSequenceTabs } from './useSequenceTabs.tsx';

export function SequenceTabs({ session, docked = false }: { readonly session: EditorSession; readonly docked?: boolean }) {
  const { dispatch, summaries, editing, startRename, openMenu, renameField, menuView, areaRef } = useSequenceTabs<HTMLDivElement>(session, false);
  const document = useSessionValue(session, (current) => current.state.document);
  const fps = document.fps > 0 ? document.fps : 30;

  if (docked) {
    if (!activeMulticam(document)) return null;
    return (
      <div className="sequence-tab-row">
        <MulticamBar session={session} />
      </div>
    );
  }
  return (
    <div className="sequence-tab-row" ref={areaRef}>
      <div className="sequence-tabs" role="tablist" aria-label="序列（時間軸）">
        {summaries.map((summary) =>
          editing === summary.id ? (
            <span key={summary.id}>{renameField}</span>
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
              onContextMenu={(event) => openMenu(summary.id, event)}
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
      {menuView}
    </div>
  );
}
