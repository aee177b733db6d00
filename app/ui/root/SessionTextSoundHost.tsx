// The text sounds of the timeline playback over the editor session: the open document, the
// playhead and the playing state. Silent while Text Studio is open, which plays its own.
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { useSessionValue } from '../../../editing/ui/editor/useEditorSession';
import { useTextSoundPreview } from '../../../titles/ui/textStudio/sound';

const studioOpen = (): boolean => typeof document !== 'undefined' && document.body?.dataset.textStudioOpen === '1';

export function SessionTextSoundHost({ session }: { readonly session: EditorSession }) {
  const project = useSessionValue(session, (current) => current.state.document);
  const playheadFrame = useSessionValue(session, (current) => current.state.playheadFrame);
  const playing = useSessionValue(session, (current) => current.view.isPlaying);
  const playbackRate = useSessionValue(session, (current) => current.view.playbackRate);
  useTextSoundPreview(project, playheadFrame, playing, playbackRate, !studioOpen());
  return null;
}
