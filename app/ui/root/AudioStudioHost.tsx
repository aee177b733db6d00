// The audio studio for the clip in focus, fed from the editor session; its edits go through the
// editor's action registry as one undo step.
import { useCallback, useEffect } from 'react';
import type { ActionArgs } from '../../../editing/ui/actions/types.ts';
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { useSessionValue } from '../../../editing/ui/editor/useEditorSession.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { APPLY_AUDIO_PLUGINS } from '../../../preview/ui/audioStudio/audioStudioActions.ts';
import { AudioStudioPanel } from '../../../preview/ui/audioStudio/components/AudioStudioPanel/AudioStudioPanel.tsx';
import { audioStudioToolFor } from '../../../preview/ui/audioStudio/model/audioStudioModel.ts';
import { usePluginWorkspaceRequest } from '../../../preview/ui/audioStudio/pluginWorkspaceRequest.ts';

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
  // A request to open the sound studio (from the 外掛 menu) rebuilds it on the tool it names.
  const request = usePluginWorkspaceRequest();
  useEffect(() => {
    if (request.view === 'audio') document.querySelector('.audio-studio')?.scrollIntoView({ block: 'start' });
  }, [request]);
  const initialTool = request.view === 'audio' && request.pluginId ? audioStudioToolFor(request.pluginId) : undefined;
  return (
    <AudioStudioPanel
      key={`${request.view}:${request.nonce}`}
      initialTool={initialTool}
      clipId={clipId || undefined}
      selectedClipIds={selectedClipIds}
      project={project}
      getProject={getProject}
      onUpdateClips={onUpdateClips}
    />
  );
}
