// The picture behind a caption at one frame, as the monitor shows it: the top picture clip there that
// is not the caption (a video or a still), with its media file and source time, over the project's
// solid colour, and the picture clips under it that show through it (a picture in picture leaves the
// shot behind it in view), down to the first video that fills the frame.
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { ClipTransform } from '../../../project/ui/model/clipTransform.ts';
import { assetFilePath } from '../../../project/ui/model/mediaPaths.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { solidBackgroundColor } from '../../../pages/ui/playback/mediaDisplay.ts';
import { clipMediaSeconds } from '../../../preview/ui/media/programMedia.ts';
import type { ReadabilityBackground } from '../../../preview/ui/readability/frameGrade.ts';
import { clipsAtFrame } from '../timeline/ops/index.ts';

/** The most pictures drawn for one frame: the top one and three under it. */
export const MAX_READABILITY_LAYERS = 4;

/** Whether the clip's picture hides everything under it: a video drawn whole and unmoved, opaque. */
function fillsFrame(clip: Clip, assetType: string | undefined): boolean {
  if (assetType !== 'video') return false;
  const transform: Partial<ClipTransform> = clip.transform ?? {};
  return (
    (transform.stretchX ?? 1) >= 1 &&
    (transform.stretchY ?? 1) >= 1 &&
    (transform.scale ?? 1) >= 1 &&
    (transform.xPercent ?? 0) === 0 &&
    (transform.yPercent ?? 0) === 0 &&
    (transform.rotation ?? 0) % 360 === 0 &&
    (transform.opacity ?? 1) >= 1
  );
}

export function readabilityBackgroundAt(project: ProjectDocument, frame: number, captionClipId: string): ReadabilityBackground {
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const soundTracks = new Set(project.tracks.filter((track) => track.type === 'audio').map((track) => track.id));
  const pictures = clipsAtFrame(project, frame).filter((clip) => {
    const type = assets.get(clip.assetId)?.type;
    return (
      clip.id !== captionClipId && !soundTracks.has(clip.trackId) && clip.disabled !== true && typeof clip.text !== 'string' && (type === 'video' || type === 'image')
    );
  });
  const shown: Clip[] = [];
  for (const clip of pictures) {
    shown.push(clip);
    if (shown.length >= MAX_READABILITY_LAYERS || fillsFrame(clip, assets.get(clip.assetId)?.type)) break;
  }
  const fps = project.fps > 0 ? project.fps : 30;
  const projectRootPath = typeof project.projectRootPath === 'string' ? project.projectRootPath : null;
  const solidColor = solidBackgroundColor(project.styleGuide);
  const picture = (clip: Clip | undefined): ReadabilityBackground => {
    const asset = clip ? assets.get(clip.assetId) : undefined;
    return {
      clip,
      asset,
      path: asset ? assetFilePath(asset, project.projectRootPath) : undefined,
      sourceSeconds: clip ? clipMediaSeconds(clip, frame, fps) : 0,
      projectRootPath,
      solidColor,
    };
  };
  const [top, ...under] = shown;
  const below = under.reverse().map(picture);
  return { ...picture(top), ...(below.length > 0 ? { below } : {}) };
}
