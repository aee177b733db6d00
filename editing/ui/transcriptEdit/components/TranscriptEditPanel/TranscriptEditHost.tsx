// The transcript edit over the editor session: it reads the open document and jumps and builds
// through the session's caption commands.
import type { EditorSession } from '../../../editor/editorSession.ts';
import { useSessionValue } from '../../../editor/useEditorSession.ts';
import { TranscriptEditPanel } from './TranscriptEditPanel.tsx';

export function TranscriptEditHost({ session }: { readonly session: EditorSession }) {
  const project = useSessionValue(session, (current) => current.state.document);
  return (
    <TranscriptEditPanel
      project={project}
      onJumpToClip={(clipId) => session.timeline.handleSubtitleSequenceJump(clipId)}
      onBuildSequence={(picks) => session.timeline.handleBuildSubtitleSequence(picks)}
    />
  );
}
