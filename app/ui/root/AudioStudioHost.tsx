// The audio studio for the clip in focus, fed from the editor session; its edits go through the
// editor's action registry as one undo step.
import { useCallback } from 'react';
import type { ActionArgs } from '../../../editing/ui/actions/types.ts';
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { useSessionValue } from '../../../editing/ui/editor/useEditorSession.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { APPLY_AUDIO_PLUGINS } from '../../../preview/ui/audioStudio/audioStudioActions.ts';
import { AudioStudioPanel } from '../../../preview/ui/audioStudio/components/AudioStudioPanel/AudioStudioPanel.tsx';

export function AudioStudioHost({ editor, runAction }: { readonly editor: EditorSession; readonly runAction?: (id: string, args?: ActionArgs) => void }) {
  const clipId = useSessionValue(editor, (session) => session.state.selectedClipId);
  const selectedClipIds = useSessionValue(editor, (session) => session.state.selectedClipIds);
  const project = useSessionValue(editor, (session) => session.state.document);
  const getProject = useCallback(() => editor.state.document, [editor]);
  const onUpdateClips = useCallback(
    (clips: readonly Clip[], done: (applied: boolean) => void) => {
      if (!runAction) return done(false);
      runAction(APPLY_AUDIO_PLUGINS, { clips, done });
    },
    [runAction],
  );
  return <AudioStudioPanel clipId={clipId || undefined} selectedClipIds={selectedClipIds} project={project} getProject={getProject} onUpdateClips={onUpdateClips} />;
}
