// Card movies: every frame of a title drawn by the text-render page in glyphhost into numbered
// PNG files, then wrapped by FFmpeg into a PNG-in-MOV movie with alpha at the project frame rate,
// which both the engine and the editor's preview read. The movie is written beside its place and
// moved there whole.
import { mkdir, rename, rm } from 'node:fs/promises';
import { join } from 'node:path';
import { runTool } from './childProcess.ts';
import type { GlyphhostSession } from './glyphhostClient.ts';

export interface CardMovieRequest {
  readonly clipId: string;
  readonly frames: number;
  readonly width: number;
  readonly height: number;
  readonly fps: number;
  /** Folder for the frame pictures (made when missing). */
  readonly framesFolder: string;
  /** Where the movie goes. */
  readonly moviePath: string;
  readonly ffmpeg: string;
  readonly signal: AbortSignal;
  readonly onFrame?: (done: number, total: number) => void;
  /** The pictures of the title's media fills at a frame offset, when it has any. */
  readonly mediaFillsAt?: (frame: number) => Promise<Record<string, string> | undefined>;
}

/** FFmpeg arguments of a card movie from numbered frames: PNG frames with alpha in a MOV file. */
export function cardMovieArgs(framesPattern: string, fps: number, movie: string): readonly string[] {
  return ['-hide_banner', '-nostdin', '-loglevel', 'error', '-y', '-framerate', String(fps), '-i', framesPattern, '-c:v', 'png', '-pix_fmt', 'rgba', '-f', 'mov', movie];
}

/** Draws every frame of a card and makes its movie; answers the movie path. */
export async function renderCardMovie(session: GlyphhostSession, request: CardMovieRequest): Promise<string> {
  const total = Math.max(1, Math.round(request.frames));
  await mkdir(request.framesFolder, { recursive: true });
  for (let frame = 0; frame < total; frame += 1) {
    if (request.signal.aborted) throw Object.assign(new Error('輸出已取消。'), { name: 'AbortError' });
    const fills = await request.mediaFillsAt?.(frame);
    await session.frame(request.clipId, frame, request.width, request.height, join(request.framesFolder, `frame_${String(frame).padStart(5, '0')}.png`), fills);
    request.onFrame?.(frame + 1, total);
  }
  const partial = `${request.moviePath}.part.mov`;
  try {
    await runTool(request.ffmpeg, cardMovieArgs(join(request.framesFolder, 'frame_%05d.png'), request.fps, partial), { signal: request.signal });
    await rename(partial, request.moviePath);
  } finally {
    await rm(partial, { force: true });
  }
  return request.moviePath;
}
