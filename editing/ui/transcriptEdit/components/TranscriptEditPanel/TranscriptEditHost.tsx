// The transcript edit over the editor session: it reads the open document and jumps and builds
// through the session's caption commands; the built sequence takes the open project's place through
// `replaceProject`, which asks about unsaved changes first.
import type { ProjectDocument } from '../../../../../project/ui/model/document.ts';
import type { EditorSession } from '../../../editor/editorSession.ts';
import { useSessionValue } from '../../../editor/useEditorSession.ts';
import { TranscriptEditPanel } from './TranscriptEditPanel.tsx';

export function TranscriptEditHost({
  session,
  replaceProject,
}: {
  readonly session: EditorSession;
  readonly replaceProject: (project: ProjectDocument) => Promise<boolean>;
}) {
  const project = useSessionValue(session, (current) => current.state.document);
  return (
    <TranscriptEditPanel
      project={project}
      onJumpToClip={(clipId) => session.timeline.handleSubtitleSequenceJump(clipId)}
      onBuildSequence={(picks) => void session.timeline.handleBuildSubtitleSequence(picks, replaceProject)}
    />
  );
}
