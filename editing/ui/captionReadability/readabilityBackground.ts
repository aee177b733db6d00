// The picture behind a caption at one frame, as the monitor shows it: the top picture clip there that
// is not the caption (a video or a still), with its media file and source time, over the project's
// solid colour.
import { assetFilePath } from '../../../project/ui/model/mediaPaths.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { solidBackgroundColor } from '../../../pages/ui/playback/mediaDisplay.ts';
import { clipMediaSeconds } from '../../../preview/ui/media/programMedia.ts';
import type { ReadabilityBackground } from '../../../preview/ui/readability/frameGrade.ts';
import { clipsAtFrame } from '../timeline/ops/index.ts';

export function readabilityBackgroundAt(project: ProjectDocument, frame: number, captionClipId: string): ReadabilityBackground {
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const under = clipsAtFrame(project, frame).find((clip) => {
    const type = assets.get(clip.assetId)?.type;
    return clip.id !== captionClipId && clip.disabled !== true && typeof clip.text !== 'string' && (type === 'video' || type === 'image');
  });
  const asset = under ? assets.get(under.assetId) : undefined;
  const fps = project.fps > 0 ? project.fps : 30;
  return {
    clip: under,
    asset,
    path: asset ? assetFilePath(asset, project.projectRootPath) : undefined,
    sourceSeconds: under ? clipMediaSeconds(under, frame, fps) : 0,
    projectRootPath: typeof project.projectRootPath === 'string' ? project.projectRootPath : null,
    solidColor: solidBackgroundColor(project.styleGuide),
  };
}
