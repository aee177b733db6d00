// Picture clips of an export: the engine reads a lane's media as movies, so each still image a clip
// shows is wrapped in a movie of one frame a second, as long as the clip's source reaches, and its
// asset is handed to the plan writer as that movie.
import { extname, join } from 'node:path';
import type { Asset } from '../../project/ui/model/assets.ts';
import type { Clip } from '../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../project/ui/model/document.ts';
import { assetMediaPath } from '../../preview/ui/plan/planValues.ts';
import { runTool } from './childProcess.ts';
import type { RenderTools } from './tools.ts';

/** Pictures whose data can go into a movie as they are; others are turned into PNG frames. */
const COPIED = new Set(['.png', '.jpg', '.jpeg']);

/** FFmpeg arguments of a movie that shows `picture` for `seconds`, one frame a second. */
export function stillMovieArgs(picture: string, seconds: number, movie: string): readonly string[] {
  const codec = COPIED.has(extname(picture).toLowerCase()) ? ['-c:v', 'copy'] : ['-c:v', 'png', '-pix_fmt', 'rgba'];
  // The file name is taken as it is: a "%d" in it is not a numbered sequence.
  return [
    '-hide_banner',
    '-nostdin',
    '-loglevel',
    'error',
    '-y',
    '-f',
    'image2',
    '-pattern_type',
    'none',
    '-loop',
    '1',
    '-framerate',
    '1',
    '-i',
    picture,
    '-t',
    String(Math.max(1, Math.ceil(seconds))),
    ...codec,
    '-f',
    'mov',
    movie,
  ];
}

/**
 * The document with every image asset that one of `clips` shows replaced by a movie of it (written
 * into `folder`); the same document when no clip shows an image.
 */
export async function imagesAsMovies(
  document: ProjectDocument,
  clips: readonly Clip[],
  fps: number,
  folder: string,
  tools: RenderTools,
  signal: AbortSignal,
): Promise<ProjectDocument> {
  const needed = new Map<string, number>();
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  for (const clip of clips) {
    const asset = assets.get(clip.assetId);
    if (asset?.type !== 'image' || typeof clip.text === 'string') continue;
    needed.set(asset.id, Math.max(needed.get(asset.id) ?? 0, clip.sourceOutFrame / Math.max(1, fps) + 1));
  }
  if (needed.size === 0) return document;
  const replaced = new Map<string, Asset>();
  for (const [index, [id, seconds]] of [...needed].entries()) {
    const asset = assets.get(id);
    const picture = asset ? assetMediaPath(asset, document.projectRootPath) : undefined;
    if (!asset || picture === undefined) continue;
    const movie = join(folder, `image-${index}.mov`);
    try {
      await runTool(tools.ffmpeg, stillMovieArgs(picture, seconds, movie), { signal });
    } catch (error) {
      if (error instanceof Error && error.name === 'AbortError') throw error;
      throw new Error(`圖片「${asset.name || id}」讀不出來：${picture}`, { cause: error });
    }
    const length = Math.max(1, Math.ceil(seconds));
    replaced.set(id, { ...asset, type: 'video', path: movie, sourcePath: undefined, fps, durationFrames: length * fps, durationSeconds: length, audioStreams: 0 });
  }
  return { ...document, assets: document.assets.map((asset) => replaced.get(asset.id) ?? asset) };
}
