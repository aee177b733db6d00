// The inspector's plug-in summary and animation section, as entries of the clip's section stack; their
// edits go through the action registry as one undo step, and 調整 or 加入外掛 shows the plug-in workspace.
import type { ActionArgs } from '../../../editing/ui/actions/types.ts';
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { useSessionValue } from '../../../editing/ui/editor/useEditorSession.ts';
import type { InspectorPluginEntries } from '../../../editing/ui/inspector/components/ClipInspector/ClipInspector.tsx';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { openPluginWorkspace } from '../../../preview/ui/audioStudio/pluginWorkspaceRequest.ts';
import { ClipAnimationPanel } from '../../../preview/ui/plugins/components/ClipAnimationPanel/ClipAnimationPanel.tsx';
import { PluginSummary } from '../../../preview/ui/plugins/components/PluginSummary/PluginSummary.tsx';
import { useExecPlugins } from '../../../preview/ui/plugins/execPluginRegistry.ts';
import { useNativeEffects } from '../../../preview/ui/plugins/nativeEffectRegistry.ts';

export function useInspectorPluginEntries({
  editor,
  runAction,
  showPanel,
}: {
  readonly editor: EditorSession;
  readonly runAction?: (id: string, args?: ActionArgs) => void;
  readonly showPanel: (id: 'plugin-panel') => void;
}): InspectorPluginEntries {
  const document = useSessionValue(editor, (session) => session.state.document);
  const natives = useNativeEffects();
  const execPlugins = useExecPlugins();
  const update = (next: Clip) => runAction?.('update_clip', { clip: next });
  return {
    animation: (clip) => <ClipAnimationPanel clip={clip} onUpdateClip={update} />,
    plugins: (clip) => (
      <PluginSummary
        clip={clip}
        natives={natives.effects}
        execPlugins={execPlugins}
        locked={document.tracks.some((track) => track.id === clip.trackId && track.locked === true)}
        onUpdateClip={update}
        onOpen={(request) => {
          showPanel('plugin-panel');
          openPluginWorkspace(request);
        }}
      />
    ),
  };
}
