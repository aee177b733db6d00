// The caption readability panel over the editor session: the selected caption, the picture under it
// at the playhead (the top picture clip there that is not a caption), and fixes applied as one edit.
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { useSessionValue } from '../../../editing/ui/editor/useEditorSession';
import { useActionDispatcher } from '../../../editing/ui/actions/dispatcher';
import { clipsAtFrame } from '../../../editing/ui/timeline/ops/index';
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas';
import { assetFilePath } from '../../../project/ui/model/mediaPaths';
import { solidBackgroundColor } from '../../../pages/ui/playback/mediaDisplay';
import { clipMediaSeconds } from '../../../preview/ui/media/programMedia';
import { ReadabilityPanel, type ReadabilityBackground } from '../../../preview/ui/readability/ReadabilityPanel';

export function SessionReadabilityHost({ session }: { readonly session: EditorSession }) {
  const project = useSessionValue(session, (current) => current.state.document);
  const frame = useSessionValue(session, (current) => current.state.playheadFrame);
  const selectedId = useSessionValue(session, (current) => current.state.selectedClipId);
  const { dispatch } = useActionDispatcher();
  const caption = project.clips.find((clip) => clip.id === selectedId && clip.textStyle !== undefined);
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const under = clipsAtFrame(project, frame).find((clip) => {
    const type = assets.get(clip.assetId)?.type;
    return clip.id !== caption?.id && clip.disabled !== true && (type === 'video' || type === 'image');
  });
  const asset = under ? assets.get(under.assetId) : undefined;
  const fps = project.fps > 0 ? project.fps : 30;
  const background: ReadabilityBackground = {
    clip: under,
    asset,
    path: asset ? assetFilePath(asset, project.projectRootPath) : undefined,
    sourceSeconds: under ? clipMediaSeconds(under, frame, fps) : 0,
    projectRootPath: typeof project.projectRootPath === 'string' ? project.projectRootPath : null,
    solidColor: solidBackgroundColor(project.styleGuide),
  };
  return (
    <ReadabilityPanel
      caption={caption}
      background={background}
      canvasSize={canvasSizeForStyleGuide(project.styleGuide)}
      onApply={(clip) => void dispatch('update_clip', { clip })}
    />
  );
}
