// Shows the beat split preview while the editor holds a proposal; applying and closing go back to
// the editor's caption commands (one timeline edit, or the proposal dropped).
import type { EditorSession } from '../editor/editorSession.ts';
import { useSessionValue } from '../editor/useEditorSession.ts';
import type { CaptionBeatSplitProposal } from './beatSplit.ts';
import { CaptionBeatSplitDialog } from './CaptionBeatSplitDialog.tsx';

export function CaptionBeatSplitHost({ session }: { readonly session: EditorSession }) {
  const proposal = useSessionValue(session, (current) => current.state.captionSplitProposal);
  if (!proposal) return null;
  return (
    <CaptionBeatSplitDialog
      proposal={proposal as CaptionBeatSplitProposal}
      onApply={() => session.timeline.handleApplyCaptionBeatSplit()}
      onClose={() => session.timeline.handleCloseCaptionBeatSplit()}
    />
  );
}
