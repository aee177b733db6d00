// The inspector's plug-in summary and animation section for the clip in focus; their edits go through
// the action registry as one undo step, and 調整 or 加入外掛 shows the plug-in workspace.
import type { ActionArgs } from '../../../editing/ui/actions/types.ts';
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { useSessionValue } from '../../../editing/ui/editor/useEditorSession.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { openPluginWorkspace } from '../../../preview/ui/audioStudio/pluginWorkspaceRequest.ts';
import { acceptsClipAnimation, ClipAnimationPanel } from '../../../preview/ui/plugins/components/ClipAnimationPanel/ClipAnimationPanel.tsx';
import { PluginSummary } from '../../../preview/ui/plugins/components/PluginSummary/PluginSummary.tsx';
import { useExecPlugins } from '../../../preview/ui/plugins/execPluginRegistry.ts';
import { useNativeEffects } from '../../../preview/ui/plugins/nativeEffectRegistry.ts';

export function InspectorPluginEntries({
  editor,
  runAction,
  showPanel,
}: {
  readonly editor: EditorSession;
  readonly runAction?: (id: string, args?: ActionArgs) => void;
  readonly showPanel: (id: 'plugin-panel') => void;
}) {
  const clipId = useSessionValue(editor, (session) => session.state.selectedClipId);
  const document = useSessionValue(editor, (session) => session.state.document);
  const natives = useNativeEffects();
  const execPlugins = useExecPlugins();
  const clip = document.clips.find((candidate) => candidate.id === clipId);
  const asset = clip ? document.assets.find((candidate) => candidate.id === clip.assetId) : undefined;
  if (!clip) return null;
  const locked = document.tracks.some((track) => track.id === clip.trackId && track.locked === true);
  const update = (next: Clip) => runAction?.('update_clip', { clip: next });
  const hasPlugins = (clip.video?.effects ?? []).some((effect) => effect.type === 'plugin' || effect.type === 'effect' || effect.type === 'personCutout');
  return (
    <>
      {(asset?.type === 'video' || hasPlugins) && (
        <PluginSummary
          clip={clip}
          natives={natives.effects}
          execPlugins={execPlugins}
          locked={locked}
          onUpdateClip={update}
          onOpen={(request) => {
            showPanel('plugin-panel');
            openPluginWorkspace(request);
          }}
        />
      )}
      {acceptsClipAnimation(clip, asset) && <ClipAnimationPanel clip={clip} onUpdateClip={update} />}
    </>
  );
}
