// The sequences as dock tabs of the docked workspace: the timeline panel's own tab carries the active
// sequence's name, each inactive sequence follows as an extra tab, then a "＋". Every tab renames on
// double-click and opens the sequence menu on right-click; every operation runs through the action
// registry.
import { useEffect, useRef, type PointerEvent as ReactPointerEvent } from 'react';
import type { EditorSession } from '../../../editor/editorSession.ts';
import { useSequenceTabs } from './useSequenceTabs.tsx';

export const ACTIVE_SEQUENCE_DOCK_TOOLTIP = '目前的序列（雙擊改名，右鍵更多）';
const DOUBLE_CLICK_MS = 250;

// Presses on a sequence tab never start dragging the dock tab; a plain left press on the timeline's own
// tab still reaches it so the tab can be brought to the front.
function keepFromDockDrag(event: ReactPointerEvent) {
  if (event.button !== 0) event.stopPropagation();
}

// The timeline panel's dock tab title: the active sequence's name.
export function SequenceDockTitle({ session }: { readonly session: EditorSession }) {
  const { summaries, editing, startRename, openMenu, renameField, menuView, areaRef } = useSequenceTabs<HTMLSpanElement>(session, true);
  const active = summaries.find((summary) => summary.active);
  return (
    <span
      ref={areaRef}
      className="sequence-dock-title"
      onPointerDown={keepFromDockDrag}
      onDoubleClick={() => active && startRename(active.id)}
      onContextMenu={(event) => active && openMenu(active.id, event)}
    >
      {active && editing === active.id ? renameField : (active?.name ?? '時間軸')}
      {menuView}
    </span>
  );
}

// The inactive sequences as extra dock tabs after the timeline's tab, then the "＋".
export function SequenceDockTabs({ session }: { readonly session: EditorSession }) {
  const { dispatch, summaries, editing, startRename, openMenu, renameField, menuView, areaRef } = useSequenceTabs<HTMLSpanElement>(session, true);
  // A switch waits out the double-click time, since the switched-to sequence leaves this row for the
  // timeline's own tab and a double-click must still rename it.
  const pendingSwitch = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancelSwitch = () => {
    if (pendingSwitch.current !== null) clearTimeout(pendingSwitch.current);
    pendingSwitch.current = null;
  };
  useEffect(() => cancelSwitch, []);
  return (
    <span ref={areaRef} className="sequence-dock-tabs" role="group" aria-label="其他序列">
      {summaries
        .filter((summary) => !summary.active)
        .map((summary) =>
          editing === summary.id ? (
            <span key={summary.id}>{renameField}</span>
          ) : (
            <button
              key={summary.id}
              type="button"
              className="sequence-tab"
              title={`${summary.name}：${summary.clipCount} 段（點一下切換，雙擊改名，右鍵更多）`}
              onPointerDown={(event) => event.stopPropagation()}
              onClick={() => {
                cancelSwitch();
                pendingSwitch.current = setTimeout(() => {
                  pendingSwitch.current = null;
                  dispatch('sequence_switch', { sequenceId: summary.id });
                }, DOUBLE_CLICK_MS);
              }}
              onDoubleClick={() => {
                cancelSwitch();
                startRename(summary.id);
              }}
              onContextMenu={(event) => openMenu(summary.id, event)}
            >
              {summary.name}
            </button>
          ),
        )}
      <button
        type="button"
        className="sequence-tab-add"
        aria-label="新增序列"
        title="新增一條空白時間軸（序列）"
        onPointerDown={(event) => event.stopPropagation()}
        onClick={() => dispatch('sequence_create')}
      >
        ＋
      </button>
      {menuView}
    </span>
  );
}
