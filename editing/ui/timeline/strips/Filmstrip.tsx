// The picture tiles of a video clip block: frames of the clip's source range from the core, with the
// asset's still picture until they arrive (or when they cannot be had).
import { memo, useEffect, useRef, useState } from 'react';
import { fileUrlForPath } from '../../../../pages/ground/bridge/index.ts';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { resolveProjectPath } from '../../../../project/ui/model/mediaPaths.ts';
import { useClipStrips } from './ClipStripContext.tsx';
import { filmstripTiles, tileFrameIndex } from './model/filmstrip.ts';
import { assetAspect, filmstripSourcePath, stillPicturePath } from './model/stripChoice.ts';
import { filmstripQueue, filmstripsAvailable, stripScrollRest } from './stripRequests.ts';
import { useBoxSize } from './useBoxSize.ts';

const DEFAULT_CLIP_WIDTH_PX = 480;
const DEFAULT_HEIGHT_PX = 40;

export interface FilmstripProps {
  readonly asset: Asset;
  readonly clipSourceInFrame: number;
  readonly clipSourceOutFrame?: number;
  readonly clipDurationFrames: number;
  /** The block's width before the strip has measured itself. */
  readonly clipWidthPx?: number;
}

function pictureUrl(path: string, root: string | undefined): string | undefined {
  const resolved = resolveProjectPath(path, root);
  return resolved ? fileUrlForPath(resolved) : undefined;
}

/**
 * Nothing at all when there is neither a picture to show nor a way to get frames (outside the
 * desktop shell, or without a source file): no tiles and no size observer on such blocks.
 */
export const Filmstrip = memo(function Filmstrip(props: FilmstripProps) {
  const { projectKey, projectRootPath, currentProject } = useClipStrips();
  const { asset } = props;
  const stillPath = stillPicturePath(asset, projectRootPath);
  const loadable = asset.type === 'video' && filmstripSourcePath(asset) !== undefined && projectKey !== '' && currentProject() !== undefined && filmstripsAvailable();
  if (!loadable && !stillPath) return null;
  return <FilmstripTiles {...props} loadable={loadable} still={stillPath ? fileUrlForPath(stillPath) : undefined} />;
});

const FilmstripTiles = memo(function FilmstripTiles({
  asset,
  clipSourceInFrame,
  clipSourceOutFrame,
  clipDurationFrames,
  clipWidthPx = DEFAULT_CLIP_WIDTH_PX,
  loadable,
  still,
}: FilmstripProps & { readonly loadable: boolean; readonly still: string | undefined }) {
  const { projectKey, projectRootPath, currentProject } = useClipStrips();
  const ref = useRef<HTMLSpanElement>(null);
  const size = useBoxSize(ref, { width: clipWidthPx, height: DEFAULT_HEIGHT_PX });
  const plan = filmstripTiles(size.width, size.height, assetAspect(asset));
  const sourcePath = filmstripSourcePath(asset);
  const sourceOut = clipSourceOutFrame ?? clipSourceInFrame + clipDurationFrames;
  const [frames, setFrames] = useState<readonly string[] | null>(null);

  const { frameCount } = plan;
  const { measured } = size;
  useEffect(() => {
    setFrames(null);
    const project = currentProject();
    // Asked once the strip knows its size, so the first answer is for the frame count it keeps.
    if (!loadable || !sourcePath || !project || !measured) return;
    const wanted = new AbortController();
    // Asked once the timeline rests: a block passed in a fast scroll or zoom asks nothing.
    const withdraw = stripScrollRest.whenRested(() => {
      void filmstripQueue
        .requestFilmstrip(project, sourcePath, asset.id, { frameCount, clipInFrame: clipSourceInFrame, clipOutFrame: sourceOut, signal: wanted.signal })
        .then((answer) => {
          if (!wanted.signal.aborted && answer) setFrames(answer);
        });
    });
    // A strip that scrolled away or asks for other frames withdraws its place in the queue.
    return () => {
      withdraw();
      wanted.abort();
    };
  }, [loadable, asset.id, sourcePath, projectKey, clipSourceInFrame, sourceOut, frameCount, currentProject, measured]);

  return (
    <span ref={ref} className={`clip-filmstrip${frames ? ' is-loaded' : ''}`} aria-hidden="true" data-frame-count={frameCount}>
      {(frames || still) &&
        plan.tiles.map((tile) => {
          const framePath = frames ? frames[tileFrameIndex(tile.fraction, frames.length)] : undefined;
          const url = framePath ? pictureUrl(framePath, projectRootPath) : still;
          return <span key={tile.index} className="clip-filmstrip-tile" style={{ width: plan.tileWidth, backgroundImage: url ? `url("${url}")` : undefined }} />;
        })}
    </span>
  );
});
