// The filmstrip of a video clip block: how many picture tiles fit the block, which source frame
// each tile shows, and the shared request queue and cache that fetch the frames from the core.
// Frame counts are quantised so blocks of slightly different widths share one cached filmstrip.
import { clamp } from '../../../../../project/ui/model/records.ts';

const DEFAULT_CLIP_WIDTH_PX = 480;
const MIN_TILE_PX = 12;
const MAX_TILES = 240;
const FRAME_COUNT_STEPS = [3, 6, 12, 24, 48] as const;
export const FILMSTRIP_CACHE_SIZE = 32;
export const FILMSTRIP_QUEUE_LIMIT = 64;
export const FILMSTRIP_RUNNING_LIMIT = 2;

/** Frames a filmstrip of a block this wide asks for: one per 70 px, 3..48. */
export function filmstripFrameCountForWidth(widthPx: number): number {
  return clamp(Math.round(widthPx / 70), 3, 48);
}

export interface FilmstripTile {
  readonly index: number;
  /** Where in the clip's source range the tile's picture comes from, 0..1. */
  readonly fraction: number;
}

export interface FilmstripTilePlan {
  readonly tileWidth: number;
  readonly tileCount: number;
  readonly tiles: readonly FilmstripTile[];
  readonly frameCount: number;
}

/** The tiles of a block: as wide as the picture at the block's height, at most 240, ends pinned. */
export function filmstripTiles(widthPx: number, heightPx: number, aspect: number): FilmstripTilePlan {
  const width = Math.max(1, Number.isFinite(widthPx) ? widthPx : 1);
  const ratio = Number.isFinite(aspect) && aspect > 0 ? clamp(aspect, 0.25, 4) : 16 / 9;
  const height = Math.max(MIN_TILE_PX, Number.isFinite(heightPx) ? heightPx : MIN_TILE_PX);
  const tileWidth = Math.max(MIN_TILE_PX, Math.round(height * ratio));
  const tileCount = clamp(Math.ceil(width / tileWidth), 1, MAX_TILES);
  const tiles = Array.from({ length: tileCount }, (_, index): FilmstripTile => {
    if (index === 0) return { index, fraction: 0 };
    if (index === tileCount - 1) return { index, fraction: 1 };
    return { index, fraction: Math.min(1, ((index + 0.5) * tileWidth) / width) };
  });
  const frameCount = FRAME_COUNT_STEPS.find((step) => step >= tileCount) ?? 48;
  return { tileWidth, tileCount, tiles, frameCount };
}

/** The frame a tile shows out of the loaded frames. */
export function tileFrameIndex(fraction: number, frameTotal: number): number {
  return Math.round(fraction * Math.max(0, frameTotal - 1));
}

/** What identifies the project a cached filmstrip belongs to: its file, else its folder, else its id. */
export function filmstripProjectKey(project: { readonly projectFilePath?: unknown; readonly projectRootPath?: unknown; readonly id?: unknown }): string {
  for (const candidate of [project.projectFilePath, project.projectRootPath, project.id]) {
    if (typeof candidate === 'string' && candidate !== '') return candidate;
  }
  return '';
}

export interface FilmstripRequest<P> {
  readonly project: P;
  readonly sourcePath: string;
  readonly assetId: string;
  readonly frameCount: number;
  readonly clipInFrame: number | null;
  readonly clipOutFrame: number | null;
}

export interface FilmstripOptions {
  readonly frameCount?: number;
  readonly clipWidthPx?: number;
  readonly clipInFrame?: number | null;
  readonly clipOutFrame?: number | null;
  /**
   * Aborted when the block no longer wants the answer (it scrolled away or unmounted): a request
   * still waiting that no other block shares leaves the queue and answers null.
   */
  readonly signal?: AbortSignal;
}

type ProjectLike = { readonly projectFilePath?: unknown; readonly projectRootPath?: unknown; readonly id?: unknown };

/** The cache key of a request: project, asset, source, frame count and source range, joined by NUL. */
export function filmstripKey(request: FilmstripRequest<ProjectLike>): string {
  const frame = (value: number | null) => (value === null ? '' : String(value));
  return [filmstripProjectKey(request.project), request.assetId, request.sourcePath, request.frameCount, frame(request.clipInFrame), frame(request.clipOutFrame)].join(
    '\u0000',
  );
}

/** The core's filmstrip command: answers {frames: [paths]} or rejects with a message. */
export type GenerateFilmstrip<P> = (request: FilmstripRequest<P>) => Promise<unknown>;

export interface FilmstripQueue<P> {
  /** The frame paths of the clip's source range, or null (nothing to ask, a full queue, a failure). */
  requestFilmstrip(project: P, sourcePath: string | undefined, assetId: string, options?: FilmstripOptions): Promise<readonly string[] | null>;
  /** Requests waiting, not yet running. */
  readonly waiting: number;
  readonly running: number;
}

function framesOf(reply: unknown): readonly string[] | null {
  if (typeof reply !== 'object' || reply === null) return null;
  const frames = (reply as { frames?: unknown }).frames;
  if (!Array.isArray(frames)) return null;
  const paths = frames.filter((frame): frame is string => typeof frame === 'string' && frame !== '');
  return paths.length > 0 ? paths : null;
}

/**
 * One queue for the whole page: identical requests share one command, at most two commands run at
 * once, at most 64 wait (a request beyond that answers null at once and is not remembered), and the
 * 32 most recently stored filmstrips are answered without asking again. Failures answer null and are
 * not reported: the block keeps its still picture.
 */
export function createFilmstripQueue<P extends ProjectLike>(generate: GenerateFilmstrip<P>): FilmstripQueue<P> {
  const cache = new Map<string, readonly string[]>();
  const pending = new Map<string, Promise<readonly string[] | null>>();
  interface Job {
    readonly key: string;
    readonly request: FilmstripRequest<P>;
    readonly settle: (frames: readonly string[] | null) => void;
    /** Callers still waiting for this answer. */
    waiters: number;
  }
  const queue: Job[] = [];
  const waitingJobs = new Map<string, Job>();
  let running = 0;

  const store = (key: string, frames: readonly string[]) => {
    cache.delete(key);
    cache.set(key, frames);
    while (cache.size > FILMSTRIP_CACHE_SIZE) cache.delete(cache.keys().next().value as string);
  };

  const pump = (): void => {
    while (running < FILMSTRIP_RUNNING_LIMIT && queue.length > 0) {
      const job = queue.shift()!;
      waitingJobs.delete(job.key);
      running += 1;
      let answer: Promise<unknown>;
      try {
        answer = generate(job.request);
      } catch (error) {
        answer = Promise.reject(error);
      }
      // The key leaves the pending map before callers hear the answer, so a caller that asks again
      // after a failure starts a new command.
      const done = (frames: readonly string[] | null) => {
        running -= 1;
        pending.delete(job.key);
        if (frames) store(job.key, frames);
        job.settle(frames);
        pump();
      };
      answer.then(
        (reply) => done(framesOf(reply)),
        () => done(null),
      );
    }
  };

  // A waiting job nobody wants any more leaves the queue, so a fast scroll past many blocks does not
  // fill the queue with strips that are no longer shown and refuse the ones that are.
  const withdrawOnAbort = (job: Job, signal: AbortSignal | undefined) => {
    signal?.addEventListener(
      'abort',
      () => {
        job.waiters -= 1;
        if (job.waiters > 0 || waitingJobs.get(job.key) !== job) return;
        waitingJobs.delete(job.key);
        queue.splice(queue.indexOf(job), 1);
        pending.delete(job.key);
        job.settle(null);
      },
      { once: true },
    );
  };

  return {
    requestFilmstrip(project, sourcePath, assetId, options = {}) {
      if (!sourcePath) return Promise.resolve(null);
      const frameCount = options.frameCount ?? filmstripFrameCountForWidth(options.clipWidthPx ?? DEFAULT_CLIP_WIDTH_PX);
      const request: FilmstripRequest<P> = {
        project,
        sourcePath,
        assetId,
        frameCount,
        clipInFrame: options.clipInFrame ?? null,
        clipOutFrame: options.clipOutFrame ?? null,
      };
      const key = filmstripKey(request);
      const cached = cache.get(key);
      if (cached) return Promise.resolve(cached);
      const shared = pending.get(key);
      if (shared) {
        const job = waitingJobs.get(key);
        if (job) {
          job.waiters += 1;
          withdrawOnAbort(job, options.signal);
        }
        return shared;
      }
      if (options.signal?.aborted) return Promise.resolve(null);
      if (queue.length >= FILMSTRIP_QUEUE_LIMIT) return Promise.resolve(null);
      let job: Job | undefined;
      const promise = new Promise<readonly string[] | null>((settle) => {
        job = { key, request, settle, waiters: 1 };
      });
      queue.push(job!);
      waitingJobs.set(key, job!);
      pending.set(key, promise);
      withdrawOnAbort(job!, options.signal);
      pump();
      return promise;
    },
    get waiting() {
      return queue.length;
    },
    get running() {
      return running;
    },
  };
}
