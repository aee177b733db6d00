// The scopes over the editor session: the open document and the playhead.
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { useSessionValue } from '../../../editing/ui/editor/useEditorSession';
import { ScopesHost } from '../../../preview/ui/scopes/components/ScopesPanel/ScopesPanel';

export function SessionScopesHost({ session }: { readonly session: EditorSession }) {
  const project = useSessionValue(session, (current) => current.state.document);
  const playheadFrame = useSessionValue(session, (current) => current.state.playheadFrame);
  return <ScopesHost project={project} playheadFrame={playheadFrame} />;
}
