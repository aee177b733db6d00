// The caption readability panel over the editor session: the selected caption, the picture under it
// at the playhead (the top picture clip there that is not a caption), and fixes applied as one edit.
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { useSessionValue } from '../../../editing/ui/editor/useEditorSession';
import { useActionDispatcher } from '../../../editing/ui/actions/dispatcher';
import { readabilityBackgroundAt } from '../../../editing/ui/captionReadability/readabilityBackground';
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas';
import { ReadabilityPanel } from '../../../preview/ui/readability/ReadabilityPanel';

export function SessionReadabilityHost({ session }: { readonly session: EditorSession }) {
  const project = useSessionValue(session, (current) => current.state.document);
  const frame = useSessionValue(session, (current) => current.state.playheadFrame);
  const selectedId = useSessionValue(session, (current) => current.state.selectedClipId);
  const { dispatch } = useActionDispatcher();
  const caption = project.clips.find((clip) => clip.id === selectedId && clip.textStyle !== undefined);
  return (
    <ReadabilityPanel
      caption={caption}
      background={readabilityBackgroundAt(project, frame, caption?.id ?? '')}
      canvasSize={canvasSizeForStyleGuide(project.styleGuide)}
      onApply={(clip) => void dispatch('update_clip', { clip })}
    />
  );
}
