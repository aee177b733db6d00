// Titles of an export: each text clip becomes one transparent card movie at the canvas size, drawn
// frame by frame by the text-render page (or, without a display, once by the overlay tool from its
// style at its first frame). The plan writer then places the cards like any other picture.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Clip } from '../../project/ui/model/clip.ts';
import { clipTimelineFrames } from '../../project/ui/model/clipTiming.ts';
import { isRecord } from '../../project/ui/model/records.ts';
import { textStyleAt } from '../../pages/ui/clipState/index.ts';
import { runTool } from './childProcess.ts';
import { FillPictures } from './fillPictures.ts';
import { GlyphhostSession } from './glyphhostClient.ts';
import { renderCardMovie } from './textCardMovies.ts';
import { stillMovieArgs } from './stillImages.ts';
import type { RenderTools } from './tools.ts';

// The overlay tool refuses a whole file over one value of the wrong type, so every key it reads is
// copied only when its type is the one it expects (whole numbers where it wants them).
type Kind = 'string' | 'number' | 'whole' | 'boolean' | Schema | readonly [Schema];
interface Schema {
  readonly [key: string]: Kind;
}

const STROKE: Schema = { enabled: 'boolean', color: 'string', width: 'number', opacity: 'number', order: 'number' };
const GLOW: Schema = { enabled: 'boolean', color: 'string', intensity: 'number', blur: 'number', opacity: 'number' };
const SHADOW: Schema = { id: 'string', enabled: 'boolean', color: 'string', blur: 'number', opacity: 'number', x: 'number', y: 'number', order: 'number' };
const BOX: Schema = {
  enabled: 'boolean',
  color: 'string',
  opacity: 'number',
  borderRadius: 'number',
  paddingX: 'number',
  paddingY: 'number',
  widthMode: 'string',
  widthPercent: 'number',
  heightMode: 'string',
  heightPx: 'number',
  offsetX: 'number',
  offsetY: 'number',
  borderColor: 'string',
  borderWidth: 'number',
};
const CALLOUT: Schema = { enabled: 'boolean', shape: 'string', direction: 'string', position: 'number', width: 'number', height: 'number' };
const CORNER: Schema = { xPercent: 'number', yPercent: 'number' };
const PIN: Schema = { topLeft: CORNER, topRight: CORNER, bottomRight: CORNER, bottomLeft: CORNER };
const STYLE: Schema = {
  fontFamily: 'string',
  fontSize: 'number',
  fontWeight: 'string',
  fontStyle: 'string',
  color: 'string',
  backgroundColor: 'string',
  align: 'string',
  letterSpacing: 'number',
  lineHeight: 'number',
  baselineOffset: 'number',
  opacity: 'number',
  strokes: [STROKE],
  glow: GLOW,
  shadows: [SHADOW],
  shadow: SHADOW,
  backgroundBox: BOX,
  callout: CALLOUT,
  xPercent: 'number',
  yPercent: 'number',
  widthPercent: 'number',
  rotation: 'number',
  perspectiveTransform: { source: PIN, destination: PIN },
};
// A run's style acts with these keys of the base style only.
const RUN_KEYS = ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'color', 'backgroundColor', 'letterSpacing', 'baselineOffset', 'opacity', 'shadows', 'shadow'];
const RUN_STYLE: Schema = Object.fromEntries(RUN_KEYS.map((key) => [key, STYLE[key]]));
// Records whose keys are all required by the overlay tool: dropped whole when one is missing.
const COMPLETE = new Set<Schema>([CORNER, PIN]);

function copyValue(value: unknown, kind: Kind): unknown {
  if (kind === 'string') return typeof value === 'string' ? value : undefined;
  if (kind === 'boolean') return typeof value === 'boolean' ? value : undefined;
  if (kind === 'number') return typeof value === 'number' && Number.isFinite(value) ? value : undefined;
  if (kind === 'whole') return typeof value === 'number' && Number.isFinite(value) ? Math.round(value) : undefined;
  if (Array.isArray(kind)) return Array.isArray(value) ? value.map((entry) => copyRecord(entry, kind[0])).filter((entry) => entry !== undefined) : undefined;
  return copyRecord(value, kind as Schema);
}

function copyRecord(value: unknown, schema: Schema): Record<string, unknown> | undefined {
  if (!isRecord(value)) return undefined;
  const out: Record<string, unknown> = {};
  for (const [key, kind] of Object.entries(schema)) {
    const copied = copyValue(value[key], kind);
    if (copied !== undefined) out[key] = copied;
    else if (COMPLETE.has(schema)) return undefined;
  }
  return out;
}

/** The overlay tool's configuration for a title clip at the canvas size. */
export function overlayConfigFor(clip: Clip, canvas: { readonly width: number; readonly height: number }, outputPath: string): Record<string, unknown> {
  const text = typeof clip.text === 'string' ? clip.text : '';
  const style = copyRecord(textStyleAt(clip, clip.timelineStartFrame), STYLE) ?? {};
  // The style's font weight may be stored as a number; the overlay tool reads it as text.
  const weight = isRecord(clip.textStyle) ? clip.textStyle.fontWeight : undefined;
  if (style.fontWeight === undefined && typeof weight === 'number') style.fontWeight = String(weight);
  // The box brings its own colour; the overlay tool would also paint the style's background colour
  // as a highlight behind the glyphs, which the editor's titles do not show.
  if (isRecord(style.backgroundBox) && typeof style.backgroundBox.color === 'string') delete style.backgroundColor;
  const runs = (Array.isArray(clip.textRuns) ? clip.textRuns : []).flatMap((run: unknown) => {
    if (!isRecord(run)) return [];
    const runStyle = copyRecord(run.style, RUN_STYLE);
    const startOffset = copyValue(run.startOffset, 'whole');
    const endOffset = copyValue(run.endOffset, 'whole');
    if (!runStyle || startOffset === undefined || endOffset === undefined) return [];
    return [{ startOffset, endOffset, style: runStyle }];
  });
  return {
    width: Math.max(1, Math.round(canvas.width)),
    height: Math.max(1, Math.round(canvas.height)),
    text,
    ...(runs.length > 0 ? { textRuns: runs } : {}),
    style,
    outputPath,
  };
}

/** Title clips that a plan covering [startFrame, endFrame) shows: enabled clips with non-blank text. */
export function titleClipsIn(clips: readonly Clip[], startFrame: number, endFrame: number, clipEnd: (clip: Clip) => number): readonly Clip[] {
  return clips.filter(
    (clip) => clip.disabled !== true && typeof clip.text === 'string' && clip.text.trim() !== '' && clip.timelineStartFrame < endFrame && clipEnd(clip) > startFrame,
  );
}

/** What an export knows beyond the clips: the project the text-render page draws from, and cached cards. */
export interface TitleCardSources {
  /** The project the clips belong to; with it, titles are drawn frame by frame by the text-render page. */
  readonly project?: unknown;
  /** A ready cached card movie for a content key, if the render service holds one. */
  readonly readyCard?: (key: string) => string | undefined;
  /**
   * The one timeline frame a still needs: the text-render page then draws only that frame of each
   * card, held for the clip's length, instead of every frame of the clip.
   */
  readonly atFrame?: number;
}

function cardKeyOf(clip: Clip): string | undefined {
  const cache = clip.textCardCache;
  return isRecord(cache) && typeof cache.key === 'string' && cache.key !== '' ? cache.key : undefined;
}

function failedCard(clip: Clip, error: unknown): Error {
  const label = typeof clip.label === 'string' && clip.label !== '' ? clip.label : clip.id;
  return new Error(`字卡「${label}」畫不出來：${error instanceof Error ? error.message : String(error)}`, { cause: error });
}

/**
 * Answers clip id → card movie for every title clip. A cached card whose key matches is used as it
 * is; the others are drawn frame by frame by the text-render page in glyphhost (the same drawing
 * as the editor's preview, motion included) into PNG-in-MOV movies at the project frame rate, or,
 * for a still, at its one frame only.
 * Where glyphhost cannot start (no display), each card is drawn once by the overlay tool at its
 * first frame and wrapped in a movie of one frame a second, as long as the clip.
 */
export async function renderTitleCards(
  clips: readonly Clip[],
  canvas: { readonly width: number; readonly height: number },
  fps: number,
  folder: string,
  tools: RenderTools,
  signal: AbortSignal,
  sources: TitleCardSources = {},
): Promise<Record<string, string>> {
  const files: Record<string, string> = {};
  if (clips.length === 0) return files;
  await mkdir(folder, { recursive: true });
  const missing: Clip[] = [];
  for (const clip of clips) {
    const key = cardKeyOf(clip);
    const ready = key ? sources.readyCard?.(key) : undefined;
    if (ready) files[clip.id] = ready;
    else missing.push(clip);
  }
  if (missing.length === 0) return files;
  let session: GlyphhostSession | undefined;
  const fills = isRecord(sources.project) ? new FillPictures(sources.project, tools.ffmpeg, join(folder, 'fills'), signal) : undefined;
  if (sources.project !== undefined && tools.glyphhost) {
    try {
      session = await GlyphhostSession.start(tools.glyphhost);
      await session.project(sources.project);
    } catch {
      session?.close();
      session = undefined;
    }
  }
  try {
    for (const [index, clip] of missing.entries()) {
      const movie = join(folder, `title-${index}.mov`);
      try {
        if (session && sources.atFrame !== undefined) {
          const card = join(folder, `title-${index}.png`);
          const offset = Math.min(Math.max(0, Math.round(sources.atFrame - clip.timelineStartFrame)), Math.max(0, clipTimelineFrames(clip) - 1));
          await session.frame(clip.id, offset, Math.max(2, Math.round(canvas.width)), Math.max(2, Math.round(canvas.height)), card, await fills?.at(clip, offset));
          await runTool(tools.ffmpeg, stillMovieArgs(card, clipTimelineFrames(clip) / Math.max(1, fps) + 1, movie), { signal });
          files[clip.id] = movie;
          continue;
        }
        if (session) {
          files[clip.id] = await renderCardMovie(session, {
            clipId: clip.id,
            frames: clipTimelineFrames(clip),
            width: Math.max(2, Math.round(canvas.width)),
            height: Math.max(2, Math.round(canvas.height)),
            fps: Math.max(1, fps),
            framesFolder: join(folder, `title-${index}`),
            moviePath: movie,
            ffmpeg: tools.ffmpeg,
            signal,
            ...(fills ? { mediaFillsAt: (frame: number) => fills.at(clip, frame) } : {}),
          });
          continue;
        }
        const card = join(folder, `title-${index}.png`);
        const configPath = join(folder, `title-${index}.json`);
        await writeFile(configPath, JSON.stringify(overlayConfigFor(clip, canvas, card)));
        await runTool(tools.overlayforge, [configPath], { signal });
        await runTool(tools.ffmpeg, stillMovieArgs(card, clipTimelineFrames(clip) / Math.max(1, fps) + 1, movie), { signal });
        files[clip.id] = movie;
      } catch (error) {
        if (error instanceof Error && error.name === 'AbortError') throw error;
        throw failedCard(clip, error);
      }
    }
  } finally {
    session?.close();
  }
  return files;
}
