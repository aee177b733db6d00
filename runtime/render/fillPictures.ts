// Pictures of titles' media fills for the text-render page: the fill's image, or its video's frame
// at the title's time (looped or held as in the monitor, to a tenth of a second), read by FFmpeg from
// the project's own media file and handed to the page as PNG data with each frame request, so the
// page never opens a file itself. A picture is made once per file and time.
import { mkdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Asset } from '../../project/ui/model/assets.ts';
import type { Clip } from '../../project/ui/model/clip.ts';
import { assetFilePath } from '../../project/ui/model/mediaPaths.ts';
import { isRecord } from '../../project/ui/model/records.ts';
import { mediaFillAsset, type TextMediaFill } from '../../project/ui/model/text/mediaFill.ts';
import { textStyleAt } from '../../pages/ui/clipState/index.ts';
import { expandGraphicLayers } from '../../pages/ui/textCards/graphicLayers.ts';
import { mediaFillSeconds } from '../../pages/ui/textPaint/mediaFillFrame.ts';
import { isAbortError, runTool } from './childProcess.ts';

/** Fill pictures are at most this many pixels on their longer side, as in the monitor. */
const MAX_EDGE = 720;

/** What a fill picture comes from: the media file and, for a video, the time in it. */
export interface FillSource {
  readonly assetId: string;
  readonly path: string;
  readonly seconds: number | undefined;
}

/** FFmpeg arguments writing one PNG of a file (at a time in it for a video), scaled to the longest edge. */
export function fillPictureArgs(source: FillSource, output: string): readonly string[] {
  return [
    '-hide_banner',
    '-nostdin',
    '-loglevel',
    'error',
    '-y',
    ...(source.seconds !== undefined ? ['-ss', source.seconds.toFixed(1)] : []),
    '-i',
    source.path,
    '-frames:v',
    '1',
    '-vf',
    `scale=${MAX_EDGE}:${MAX_EDGE}:force_original_aspect_ratio=decrease`,
    '-c:v',
    'png',
    '-f',
    'image2',
    output,
  ];
}

interface FillProject {
  readonly fps?: unknown;
  readonly assets?: unknown;
  readonly projectRootPath?: unknown;
}

/**
 * The fills a title (and each of its graphic layers) shows at a frame offset: the asset, its file
 * and, for a video, the media time. Fills switched off, with no usable asset or no file are left out.
 */
export function fillSourcesAt(project: FillProject, clip: Clip, frameOffset: number): readonly FillSource[] {
  const assets = Array.isArray(project.assets) ? (project.assets.filter(isRecord) as unknown as Asset[]) : [];
  const fps = typeof project.fps === 'number' && Number.isFinite(project.fps) && project.fps > 0 ? project.fps : 30;
  const frame = clip.timelineStartFrame + Math.max(0, Math.round(frameOffset));
  const sources: FillSource[] = [];
  for (const layer of expandGraphicLayers(clip)) {
    const style = textStyleAt(layer, frame);
    const fill = isRecord(style) ? (style.mediaFill as TextMediaFill | undefined) : undefined;
    if (fill?.enabled !== true) continue;
    const asset = mediaFillAsset(fill, assets);
    const path = asset ? assetFilePath(asset, project.projectRootPath) : undefined;
    if (!asset || !path || sources.some((source) => source.assetId === asset.id)) continue;
    const seconds = asset.type === 'video' ? mediaFillSeconds(asset, clip.timelineStartFrame, frame, fps, fill.loop !== false) : undefined;
    sources.push({ assetId: asset.id, path, seconds });
  }
  return sources;
}

/** Makes and keeps the fill pictures of one export's titles. */
export class FillPictures {
  private readonly made = new Map<string, Promise<string | undefined>>();
  private count = 0;

  constructor(
    private readonly project: FillProject,
    private readonly ffmpeg: string,
    private readonly folder: string,
    private readonly signal: AbortSignal,
  ) {}

  /** The page's `mediaFills` for a title at a frame offset (asset id → PNG data), none without fills. */
  async at(clip: Clip, frameOffset: number): Promise<Record<string, string> | undefined> {
    const sources = fillSourcesAt(this.project, clip, frameOffset);
    if (sources.length === 0) return undefined;
    const pictures: Record<string, string> = {};
    for (const source of sources) {
      const url = await this.picture(source);
      if (url) pictures[source.assetId] = url;
    }
    return pictures;
  }

  private picture(source: FillSource): Promise<string | undefined> {
    const key = `${source.path}@${source.seconds ?? 'still'}`;
    let made = this.made.get(key);
    if (!made) {
      this.count += 1;
      const output = join(this.folder, `fill-${this.count}.png`);
      made = mkdir(this.folder, { recursive: true })
        .then(() => runTool(this.ffmpeg, fillPictureArgs(source, output), { signal: this.signal }))
        .then(() => readFile(output))
        .then((bytes) => (bytes.length > 0 ? `data:image/png;base64,${bytes.toString('base64')}` : undefined))
        .catch((error: unknown) => {
          // A file FFmpeg cannot read leaves the fill to the plain letters; a cancel stops the export.
          if (isAbortError(error)) throw error;
          return undefined;
        });
      this.made.set(key, made);
    }
    return made;
  }
}
