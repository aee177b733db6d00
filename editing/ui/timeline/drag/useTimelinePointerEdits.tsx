// The timeline panel's pointer edits over the editor session: clip and edit point drags with their
// preview, overlay and commits through the action registry, and the hint bar that explains them.
// Answers panel props the session panel passes on.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { createEditorActionRegistry, type ActionArgs, type ActionRegistry } from '../../actions/index.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { TimelineHintBar, type TimedMessage } from '../hints/TimelineHintBar.tsx';
import type { TimelinePanelProps } from '../panel/types.ts';
import { DragOverlay } from './DragOverlay.tsx';
import { useTimelineDrags } from './useTimelineDrags.ts';

let registry: ActionRegistry | undefined;

function fpsOf(project: { readonly fps?: unknown }): number {
  return typeof project.fps === 'number' && project.fps > 0 ? project.fps : 30;
}

/** The latest of the panel's own message and the drags' message, with when it was set. */
function useLatestMessage(panelMessage: string, dragMessage: TimedMessage): TimedMessage {
  const [panel, setPanel] = useState<TimedMessage>({ text: '', at: 0 });
  const last = useRef(panelMessage);
  useEffect(() => {
    if (last.current === panelMessage) return;
    last.current = panelMessage;
    setPanel({ text: panelMessage, at: Date.now() });
  }, [panelMessage]);
  return panel.at > dragMessage.at ? panel : dragMessage;
}

function HintBarSlot({ session, panelMessage, dragMessage, dragging }: { session: EditorSession; panelMessage: string; dragMessage: TimedMessage; dragging: boolean }) {
  const message = useLatestMessage(panelMessage, dragMessage);
  return <TimelineHintBar session={session} message={message} dragging={dragging} />;
}

export function useTimelinePointerEdits(session: EditorSession): Partial<TimelinePanelProps> {
  const dispatch = useCallback(
    (id: string, args: ActionArgs) => {
      registry ??= createEditorActionRegistry();
      registry.dispatch(id, { timeline: session.timeline, editor: session }, args);
    },
    [session],
  );
  const drags = useTimelineDrags(session, dispatch);
  const { view } = drags;
  const document = session.state.document;
  const renderHintBar = (panelMessage: string): ReactNode => (
    <HintBarSlot session={session} panelMessage={panelMessage} dragMessage={drags.message} dragging={view.dragging} />
  );
  return {
    ...(view.previewClips ? { project: { ...document, clips: view.previewClips } } : {}),
    onClipPointerDown: drags.onClipPointerDown,
    onEditPointPointerDown: drags.onEditPointPointerDown,
    renderHintBar,
    dragOverlay: <DragOverlay view={view} fps={fpsOf(document)} anchorRef={drags.setAnchor} />,
  };
}
