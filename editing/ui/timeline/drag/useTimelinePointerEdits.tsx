// The timeline panel's pointer edits over the editor session: clip and edit point drags with their
// preview, overlay and commits through the action registry, and the hint bar that explains them.
// Answers panel props the session panel passes on.
import { useCallback, useRef, type ReactNode } from 'react';
import { useActionDispatcher } from '../../actions/dispatcher.tsx';
import type { ActionArgs } from '../../actions/types.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { TimelineHintBar } from '../hints/TimelineHintBar.tsx';
import type { TimelinePanelProps } from '../panel/types.ts';
import { usePluginPreviewToast } from '../../../../preview/ui/plugins/pluginPreviewStatus.ts';
import { useBackgroundStatus } from '../../sequences/backgroundToast.ts';
import { DragOverlay } from './DragOverlay.tsx';
import { useTimelineDrags } from './useTimelineDrags.ts';

function fpsOf(project: { readonly fps?: unknown }): number {
  return typeof project.fps === 'number' && project.fps > 0 ? project.fps : 30;
}

export function useTimelinePointerEdits(session: EditorSession): Partial<TimelinePanelProps> {
  const dispatcher = useActionDispatcher();
  const dispatch = useCallback((id: string, args: ActionArgs) => void dispatcher.dispatch(id, args), [dispatcher]);
  const messageSink = useRef<((text: string) => void) | null>(null);
  const showMessage = useCallback((text: string) => messageSink.current?.(text), []);
  const drags = useTimelineDrags(session, dispatch, showMessage);
  const { view } = drags;
  const document = session.state.document;
  // Background work shows in the hint bar: the editor's jobs (nested renders, person mattes, sound
  // alignment) first, else the preview's plug-in effects rendered ahead.
  const pluginStatus = usePluginPreviewToast();
  const backgroundStatus = useBackgroundStatus() ?? pluginStatus;
  const renderHintBar = (message: string, fresh: boolean): ReactNode => (
    <TimelineHintBar session={session} message={message} messageFresh={fresh} dragging={view.dragging} backgroundStatus={backgroundStatus} />
  );
  return {
    ...(view.previewClips ? { project: { ...document, clips: view.previewClips } } : {}),
    onClipPointerDown: drags.onClipPointerDown,
    onEditPointPointerDown: drags.onEditPointPointerDown,
    renderHintBar,
    messageSink,
    dragOverlay: <DragOverlay view={view} fps={fpsOf(document)} anchorRef={drags.setAnchor} />,
  };
}
